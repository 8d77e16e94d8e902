#include "session.h"

#include "quarn/fatal.h"

namespace quarn::mongodb {

Session::Session(const std::string& uri, const std::string& db) {
  auto client = connect(deadline_, uri);
  if (!client) Fatal("Failed to connect to MongoDB: " + client.error().message);
  client_ = std::move(*client);
  auto listed = ListCollectionNames(*client_, deadline_, db);
  if (!listed) Fatal("Failed to list collections: " + listed.error().message);
  collections_ = std::move(*listed);
}

}  // namespace quarn::mongodb
