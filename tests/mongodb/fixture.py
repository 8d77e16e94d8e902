#!/usr/bin/python3
"""Loads a test fixture into a real MongoDB database, or drops it again.

Usage: fixture.py load URI DATABASE FIXTURE
       fixture.py drop URI DATABASE

The end-to-end tests use this when QUARN_TEST_MONGODB_URI names a real
server: the fixture's database "quarn_e2e" is written, collection by
collection and in document order, into DATABASE, which is dropped first.
"""

import sys

import bson.json_util
import pymongo


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ('load', 'drop'):
        sys.stderr.write(__doc__)
        return 2
    command, uri, database = sys.argv[1:4]
    client = pymongo.MongoClient(uri, serverSelectionTimeoutMS=10000, socketTimeoutMS=20000)
    try:
        client.drop_database(database)
        if command == 'load':
            with open(sys.argv[4], encoding='utf-8') as f:
                fixture = bson.json_util.loads(f.read())
            db = client[database]
            for name, docs in fixture['databases']['quarn_e2e'].items():
                db.create_collection(name)
                if docs:
                    db[name].insert_many(docs, ordered=True)
    finally:
        client.close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
