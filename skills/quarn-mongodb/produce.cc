// quarn-mongodb produce: one collection concept per selected collection,
// emitted as soon as its sample is read, then the bundle index.
#include <string>
#include <vector>

#include "inference.h"
#include "options.h"
#include "quarn/concept_path.h"
#include "quarn/emission.h"
#include "quarn/fatal.h"
#include "quarn/fileio.h"
#include "quarn/produce_cli.h"
#include "session.h"
#include "uri.h"

namespace quarn::mongodb {
namespace {

FreshConcept collectionConcept(const std::string& name, const std::string& resource_base,
                               const RunClock& clock, std::string body) {
  FreshConcept c;
  c.path = FitConceptId("collections/" + name) + ".md";
  c.title = name;
  c.doc = MakeFreshDoc("MongoDB Collection", name, "MongoDB collection " + name,
                       resource_base + name, {"mongodb", "collection"}, clock.timestamp,
                       std::move(body));
  c.message_key = name;
  c.index_line = "- [" + name + "](" + c.path + ") - MongoDB collection\n";
  return c;
}

}  // namespace

int Produce(const ProduceOptions& options) {
  Session session(options.uri, options.db);
  const std::vector<std::string> names = filterAndSort(session.collections(), options.collections);

  const RunClock clock = RunClock::Now();
  const std::string resource_base = stripCreds(options.uri) + "/" + options.db + "/";

  // Each collection is emitted before the next is sampled, so that a
  // failure later in the run leaves the earlier concepts written.
  std::vector<FreshConcept> concepts;
  ReportedRun run(options.out, clock);
  for (const std::string& name : names) {
    // Names come from the server: one that would lead out of collections/
    // once the path is cleaned is refused before anything is read.
    if (!CleanPath("collections/" + name + ".md").starts_with("collections/")) {
      Fatal("Failed to write concept doc for " + name +
            ": the collection name leads outside collections/");
    }
    auto docs = sampleCollection(session.client(), session.deadline(), options.db, name, options.sample);
    if (!docs) Fatal("Failed to sample collection " + name + ": " + docs.error().message);
    FreshConcept c =
        collectionConcept(name, resource_base, clock, renderColumns(inferFields(*docs)));
    run.Emit(c);
    c.doc = {};  // only the index line is needed from here on
    concepts.push_back(std::move(c));
  }

  run.Finish("# MongoDB Catalog: " + options.db +
                 "\n\nThis QUARN bundle documents a MongoDB database.\n\n## Collections\n\n",
             concepts);

  session.client().disconnect();
  return 0;
}

}  // namespace quarn::mongodb
