// Concept ids that every file system can hold. A source may name a thing
// (an operation, a type, a collection) with hundreds of bytes, more than
// one file name may have; such a segment of a concept id is shortened the
// same way on every run, and the shortened id is then the concept's id
// everywhere: its file, the links to it, its index.md line and the keys
// ingest compares.
#ifndef QUARN_CONCEPT_PATH_H_
#define QUARN_CONCEPT_PATH_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace quarn {

// The longest file name, in bytes, of the usual Linux file systems.
inline constexpr size_t kMaxFileNameBytes = 255;

// The concept id (a "/"-separated bundle path without ".md") with each
// segment that would make too long a file name shortened: a directory
// segment longer than 255 bytes, or a last segment longer than 255 bytes
// once ".md" is added, becomes its longest prefix that ends at a UTF-8
// character boundary and leaves room for "-" and the first 12 hexadecimal
// digits of the SHA-256 of the whole segment, followed by those. Shorter
// segments are left as they are.
std::string FitConceptId(std::string_view id);

// One segment; last tells whether ".md" follows it.
std::string FitSegment(std::string_view segment, bool last);

// The concept id of a bundle-relative document path: the path without its
// ".md" ("schemas/Pet.md" gives "schemas/Pet"); a path without it is the id.
std::string_view ConceptIdOf(std::string_view rel_path);

}  // namespace quarn

#endif  // QUARN_CONCEPT_PATH_H_
