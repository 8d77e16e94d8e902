#!/usr/bin/python3
"""An in-memory MongoDB wire-protocol peer for the quarn-mongodb tests.

Usage: peer.py FIXTURE [USER:PASSWORD]

Loads the databases of FIXTURE (Extended JSON: "databases" maps database
names to collections of documents; optional "faults" maps a namespace to
"stall", "find_error", "bad_document" or "break_cursor", or a database name
to "list_error"; "batch_size" is the size of a first batch, 101 as on a real
server when absent). With USER:PASSWORD every command but the handshake,
ping and the login itself needs a SCRAM login as that user.

It listens on a free loopback port, prints that port on one line of
standard output and serves until standard input reaches its end.

It answers what the MongoDB C driver sends: the handshake (legacy OP_QUERY
and OP_MSG), ping, SCRAM-SHA-1 and SCRAM-SHA-256 logins, listCollections,
find with getMore and killCursors, create, insert, drop, dropDatabase and
endSessions. Replies are encoded and sent here rather than by mockupdb, and
every failure inside a handler becomes an error reply, so that a client
never waits for an answer that will not come (except where a fault asks
for exactly that).
"""

import base64
import collections
import datetime
import hashlib
import hmac
import itertools
import os
import random
import struct
import sys
import threading

import bson
import bson.json_util
import bson.raw_bson
import mockupdb

OP_REPLY = 1
OP_MSG = 2013

# Replies of a real server's failures.
CODE_UNAUTHORIZED = 13
CODE_AUTH_FAILED = 18
CODE_CURSOR_NOT_FOUND = 43
CODE_NAMESPACE_EXISTS = 48
CODE_COMMAND_NOT_FOUND = 59
CODE_BAD_VALUE = 2
CODE_INTERNAL = 1

# A document whose string element claims more bytes than it holds.
MALFORMED_DOCUMENT = (struct.pack('<i', 17) + b'\x02s\x00' + struct.pack('<i', 100) +
                      b'abcd\x00' + b'\x00')


class CommandError(Exception):
    def __init__(self, code, message, code_name=''):
        super().__init__(message)
        self.code = code
        self.code_name = code_name


class Store:
    """The databases, the open cursors and the login state of connections."""

    def __init__(self, fixture):
        self.lock = threading.Lock()
        self.databases = collections.OrderedDict()
        for db, colls in fixture.get('databases', {}).items():
            self.databases[db] = collections.OrderedDict(
                (name, list(docs)) for name, docs in colls.items())
        self.faults = dict(fixture.get('faults', {}))
        self.batch_size = int(fixture.get('batch_size', 101))
        self.users = dict(fixture.get('users', {}))
        self.cursors = {}
        self.cursor_ids = itertools.count(1000)
        self.authenticated = set()  # ids of connections that logged in
        self.conversations = {}     # connection id -> SCRAM state


def scram_hash(mechanism):
    return hashlib.sha256 if mechanism == 'SCRAM-SHA-256' else hashlib.sha1


def scram_password(mechanism, user, password):
    if mechanism == 'SCRAM-SHA-1':
        return hashlib.md5(('%s:mongo:%s' % (user, password)).encode()).hexdigest().encode()
    return password.encode()


def parse_scram(text):
    fields = {}
    for part in text.split(','):
        if len(part) >= 2 and part[1] == '=':
            fields[part[0]] = part[2:]
    return fields


class Peer:
    def __init__(self, store):
        self.store = store
        self.connection_ids = itertools.count(1)

    # Wire encoding.

    def send_msg(self, request, doc):
        body = struct.pack('<I', 0) + b'\x00' + bson.encode(doc)
        header = struct.pack('<iiii', 16 + len(body), random.randint(1, 1 << 30),
                             request.request_id, OP_MSG)
        request._client.sendall(header + body)

    def send_reply(self, request, doc):
        body = struct.pack('<iqii', 0, 0, 0, 1) + bson.encode(doc)
        header = struct.pack('<iiii', 16 + len(body), random.randint(1, 1 << 30),
                             request.request_id, OP_REPLY)
        request._client.sendall(header + body)

    # Dispatch.

    def handle(self, request):
        try:
            if isinstance(request, mockupdb.OpMsg):
                if request.flags & mockupdb.OP_MSG_FLAGS['moreToCome']:
                    return True
                reply = self.command(request, request.doc)
                if reply is not None:
                    self.send_msg(request, reply)
            elif isinstance(request, mockupdb.Command):
                reply = self.command(request, request.doc)
                if reply is not None:
                    self.send_reply(request, reply)
            else:
                request.hangup()
        except CommandError as e:
            self.answer_error(request, e.code, str(e), e.code_name)
        except Exception as e:  # never leave the client waiting
            self.answer_error(request, CODE_INTERNAL, 'peer failure: %r' % (e,), '')
        return True

    def answer_error(self, request, code, message, code_name):
        doc = {'ok': 0.0, 'errmsg': message, 'code': code}
        if code_name:
            doc['codeName'] = code_name
        try:
            if isinstance(request, mockupdb.OpMsg):
                self.send_msg(request, doc)
            else:
                self.send_reply(request, doc)
        except Exception:
            pass

    def command(self, request, doc):
        name = next(iter(doc))
        handler = getattr(self, 'cmd_' + name.lower(), None)
        if handler is None:
            raise CommandError(CODE_COMMAND_NOT_FOUND, "no such command: '%s'" % name,
                               'CommandNotFound')
        if name.lower() not in OPEN_COMMANDS and self.store.users:
            with self.store.lock:
                if id(request._client) not in self.store.authenticated:
                    raise CommandError(CODE_UNAUTHORIZED,
                                       'command %s requires authentication' % name,
                                       'Unauthorized')
        with self.store.lock:
            return handler(request, doc)

    # Handshake and plain commands.

    def cmd_ismaster(self, request, doc):
        reply = collections.OrderedDict([
            ('helloOk', True), ('ismaster', True), ('isWritablePrimary', True),
            ('maxBsonObjectSize', 16 * 1024 * 1024), ('maxMessageSizeBytes', 48000000),
            ('maxWriteBatchSize', 100000), ('localTime', datetime.datetime.utcnow()),
            ('logicalSessionTimeoutMinutes', 30), ('connectionId', next(self.connection_ids)),
            ('minWireVersion', 0), ('maxWireVersion', 17), ('readOnly', False), ('ok', 1.0)])
        wanted = doc.get('saslSupportedMechs')
        if wanted and wanted.split('.', 1)[-1] in self.store.users:
            reply['saslSupportedMechs'] = ['SCRAM-SHA-1', 'SCRAM-SHA-256']
        return reply

    cmd_hello = cmd_ismaster

    def cmd_ping(self, request, doc):
        return {'ok': 1.0}

    def cmd_buildinfo(self, request, doc):
        return {'version': '6.0.0', 'versionArray': [6, 0, 0, 0], 'ok': 1.0}

    def cmd_endsessions(self, request, doc):
        return {'ok': 1.0}

    # Logins.

    def cmd_saslstart(self, request, doc):
        mechanism = doc.get('mechanism')
        if mechanism not in ('SCRAM-SHA-1', 'SCRAM-SHA-256'):
            raise CommandError(CODE_BAD_VALUE, 'unsupported mechanism %s' % mechanism,
                               'MechanismUnavailable')
        client_first = bytes(doc['payload']).decode()
        bare = client_first.split(',', 2)[2]
        fields = parse_scram(bare)
        user = fields.get('n', '').replace('=2C', ',').replace('=3D', '=')
        if user not in self.store.users:
            raise CommandError(CODE_AUTH_FAILED, 'Authentication failed.', 'AuthenticationFailed')
        digest = scram_hash(mechanism)
        salt = os.urandom(digest().digest_size - 4)
        iterations = 4096
        nonce = fields['r'] + base64.b64encode(os.urandom(18)).decode()
        server_first = 'r=%s,s=%s,i=%d' % (nonce, base64.b64encode(salt).decode(), iterations)
        salted = hashlib.pbkdf2_hmac(digest().name,
                                     scram_password(mechanism, user, self.store.users[user]),
                                     salt, iterations)
        skip_empty = bool(doc.get('options', {}).get('skipEmptyExchange'))
        self.store.conversations[id(request._client)] = {
            'digest': digest, 'salted': salted, 'auth_prefix': bare + ',' + server_first,
            'nonce': nonce, 'skip_empty': skip_empty, 'done': False}
        return {'conversationId': 1, 'done': False,
                'payload': bson.Binary(server_first.encode()), 'ok': 1.0}

    def cmd_saslcontinue(self, request, doc):
        state = self.store.conversations.get(id(request._client))
        if state is None:
            raise CommandError(CODE_AUTH_FAILED, 'Authentication failed.', 'AuthenticationFailed')
        if state['done']:
            del self.store.conversations[id(request._client)]
            return {'conversationId': 1, 'done': True, 'payload': bson.Binary(b''), 'ok': 1.0}
        client_final = bytes(doc['payload']).decode()
        without_proof, _, proof = client_final.rpartition(',p=')
        digest = state['digest']
        auth_message = (state['auth_prefix'] + ',' + without_proof).encode()
        client_key = hmac.new(state['salted'], b'Client Key', digest).digest()
        stored_key = digest(client_key).digest()
        signature = hmac.new(stored_key, auth_message, digest).digest()
        given = base64.b64decode(proof)
        recovered = bytes(a ^ b for a, b in zip(given, signature))
        if (parse_scram(without_proof).get('r') != state['nonce'] or
                digest(recovered).digest() != stored_key):
            del self.store.conversations[id(request._client)]
            raise CommandError(CODE_AUTH_FAILED, 'Authentication failed.', 'AuthenticationFailed')
        server_key = hmac.new(state['salted'], b'Server Key', digest).digest()
        server_signature = hmac.new(server_key, auth_message, digest).digest()
        self.store.authenticated.add(id(request._client))
        payload = bson.Binary(b'v=' + base64.b64encode(server_signature))
        if state['skip_empty']:
            del self.store.conversations[id(request._client)]
            return {'conversationId': 1, 'done': True, 'payload': payload, 'ok': 1.0}
        state['done'] = True
        return {'conversationId': 1, 'done': False, 'payload': payload, 'ok': 1.0}

    # Collections.

    def database(self, doc):
        return self.store.databases.setdefault(doc['$db'], collections.OrderedDict())

    def cmd_listcollections(self, request, doc):
        db = doc['$db']
        if self.store.faults.get(db) == 'list_error':
            raise CommandError(CODE_INTERNAL, 'listing refused by the test peer')
        names = list(self.store.databases.get(db, {}))
        batch = [{'name': n, 'type': 'collection'} for n in names]
        return {'cursor': {'id': bson.int64.Int64(0), 'ns': db + '.$cmd.listCollections',
                           'firstBatch': batch}, 'ok': 1.0}

    def cmd_create(self, request, doc):
        db, name = doc['$db'], doc['create']
        colls = self.database(doc)
        if name in colls:
            raise CommandError(CODE_NAMESPACE_EXISTS,
                               'Collection %s.%s already exists.' % (db, name),
                               'NamespaceExists')
        colls[name] = []
        return {'ok': 1.0}

    def cmd_insert(self, request, doc):
        colls = self.database(doc)
        docs = colls.setdefault(doc['insert'], [])
        added = doc.get('documents', [])
        docs.extend(added)
        return {'n': len(added), 'ok': 1.0}

    def cmd_drop(self, request, doc):
        self.database(doc).pop(doc['drop'], None)
        return {'ok': 1.0}

    def cmd_dropdatabase(self, request, doc):
        self.store.databases.pop(doc['$db'], None)
        return {'ok': 1.0}

    # Queries.

    def cmd_find(self, request, doc):
        db, name = doc['$db'], doc['find']
        ns = db + '.' + name
        fault = self.store.faults.get(ns)
        if fault == 'stall':
            return None  # never answer
        if fault == 'find_error':
            raise CommandError(CODE_INTERNAL, 'find refused by the test peer')
        limit = int(doc.get('limit', 0))
        if limit < 0:
            raise CommandError(CODE_BAD_VALUE, "BSON field 'limit' value must be >= 0, "
                               'actual value \'%d\'' % limit, 'BadValue')
        docs = list(self.store.databases.get(db, {}).get(name, []))
        if limit:
            docs = docs[:limit]
        batch_size = int(doc.get('batchSize', self.store.batch_size))
        if doc.get('singleBatch'):
            batch_size = len(docs)
        if fault == 'bad_document':
            first = [bson.raw_bson.RawBSONDocument(MALFORMED_DOCUMENT)]
            rest = []
        else:
            first, rest = docs[:batch_size], docs[batch_size:]
        cursor_id = 0
        if rest and not doc.get('singleBatch'):
            cursor_id = next(self.store.cursor_ids)
            self.store.cursors[cursor_id] = {'ns': ns, 'docs': rest, 'fault': fault}
        return {'cursor': {'id': bson.int64.Int64(cursor_id), 'ns': ns, 'firstBatch': first},
                'ok': 1.0}

    def cmd_getmore(self, request, doc):
        cursor_id = int(doc['getMore'])
        cursor = self.store.cursors.get(cursor_id)
        if cursor is None:
            raise CommandError(CODE_CURSOR_NOT_FOUND, 'cursor id %d not found' % cursor_id,
                               'CursorNotFound')
        if cursor['fault'] == 'break_cursor':
            del self.store.cursors[cursor_id]
            request.hangup()
            return None
        batch_size = int(doc.get('batchSize', 0)) or len(cursor['docs'])
        batch, cursor['docs'] = cursor['docs'][:batch_size], cursor['docs'][batch_size:]
        if not cursor['docs']:
            del self.store.cursors[cursor_id]
            cursor_id = 0
        return {'cursor': {'id': bson.int64.Int64(cursor_id), 'ns': cursor['ns'],
                           'nextBatch': batch}, 'ok': 1.0}

    def cmd_killcursors(self, request, doc):
        killed = []
        for cursor_id in doc.get('cursors', []):
            if self.store.cursors.pop(int(cursor_id), None) is not None:
                killed.append(cursor_id)
        return {'cursorsKilled': killed, 'cursorsNotFound': [], 'cursorsAlive': [],
                'cursorsUnknown': [], 'ok': 1.0}


# Commands a client may send before it has logged in.
OPEN_COMMANDS = {'ismaster', 'hello', 'ping', 'saslstart', 'saslcontinue', 'buildinfo',
                 'endsessions'}


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write('usage: peer.py FIXTURE [USER:PASSWORD]\n')
        return 2
    with open(sys.argv[1], encoding='utf-8') as f:
        fixture = bson.json_util.loads(f.read())
    if len(sys.argv) == 3:
        user, _, password = sys.argv[2].partition(':')
        fixture['users'] = {user: password}
    peer = Peer(Store(fixture))
    server = mockupdb.MockupDB(port=0)
    server._address = ('127.0.0.1', 0)  # not "localhost", which may resolve to ::1
    server.autoresponds(peer.handle)
    port = server.run()
    sys.stdout.write('%d\n' % port)
    sys.stdout.flush()
    sys.stdin.read()  # serve until the test closes our input
    # Nothing to keep: end at once rather than wait for mockupdb's threads.
    os._exit(0)


if __name__ == '__main__':
    sys.exit(main())
