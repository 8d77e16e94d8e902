// The server side of one command run: the driver, the run's one deadline,
// the connected client and the names of the database's collections. A
// failed connection or listing ends the run with its fatal line.
#ifndef QUARN_MONGODB_SESSION_H_
#define QUARN_MONGODB_SESSION_H_

#include <memory>
#include <string>
#include <vector>

#include "mongo_client.h"

namespace quarn::mongodb {

class Session {
 public:
  Session(const std::string& uri, const std::string& db);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Client& client() { return *client_; }
  const Deadline& deadline() const { return deadline_; }
  // As listed when the session began.
  const std::vector<std::string>& collections() const { return collections_; }

 private:
  DriverScope driver_;  // first in, last out
  Deadline deadline_{kRunDeadline};
  std::unique_ptr<Client> client_;
  std::vector<std::string> collections_;
};

}  // namespace quarn::mongodb

#endif  // QUARN_MONGODB_SESSION_H_
