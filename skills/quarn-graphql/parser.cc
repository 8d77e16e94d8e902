/*
 * Turns SDL text into a Document by recursive descent with one token of lookahead. ParseDocument
 * creates a Parser and calls Run, which loads the first token and then calls Definition until the
 * input ends. The leading keyword selects a routine that fills a local node and appends it to the
 * Document once it is complete. The parsing methods share the current token and an element
 * counter, and the first error ends the parse by passing false up the calls. Names are not
 * resolved here, so an undefined type or a repeated definition gets through.
 */
#include "parser.h"

#include <algorithm>
#include <string>

namespace quarn::graphql {
namespace {

// Compared exactly, including case. The __DirectiveLocation enum in PreludeSource lists the same
// names, so a new location belongs in both places.
const char* const kDirectiveLocations[] = {
    "QUERY", "MUTATION", "SUBSCRIPTION", "FIELD", "FRAGMENT_DEFINITION", "FRAGMENT_SPREAD",
    "INLINE_FRAGMENT", "VARIABLE_DEFINITION", "SCHEMA", "SCALAR", "OBJECT", "FIELD_DEFINITION",
    "ARGUMENT_DEFINITION", "INTERFACE", "UNION", "ENUM", "ENUM_VALUE", "INPUT_OBJECT",
    "INPUT_FIELD_DEFINITION",
};

// Between calls tok_ is the next token not yet consumed. A parsing method that returns false has
// already reported the error, so its caller must return at once: another Fail would overwrite the
// first message. Peek and PeekName are plain tests, and false from them is no error.
class Parser {
 public:
  Parser(std::string_view source, SyntaxError* error) : lexer_(source), error_(error) {
    // Leaves block strings undecoded in the token. Descriptions are dropped anyway, and ConstValue
    // decodes the ones used as values from the raw text.
    lexer_.set_decode_block_strings(false);
  }

  bool Run(Document* doc) {
    if (!Advance()) return false;
    // Input without tokens is an error here, so the loop below runs at least once.
    if (tok_.kind == Tok::kEof) return Fail(tok_.loc, "the schema holds no definitions");
    size_t count = 0;
    while (tok_.kind != Tok::kEof) {
      // Counted before parsing, so definition number 100000 is accepted and the next one is
      // refused at its first token.
      if (++count > kMaxDefinitions) {
        return Fail(tok_.loc, "the schema holds more than " + std::to_string(kMaxDefinitions) +
                                  " definitions");
      }
      if (!Definition(doc)) return false;
    }
    return true;
  }

 private:
  // Overwrites tok_, so text or a location needed from the current token must be saved before this
  // call.
  bool Advance() { return lexer_.Next(&tok_, error_); }

  bool Fail(Loc loc, std::string message) {
    error_->loc = loc;
    error_->message = std::move(message);
    return false;
  }

  bool Unexpected(const std::string& want) {
    return Fail(tok_.loc, "expected " + want + " but found " + TokenText(tok_));
  }

  // Counts one element of a definition; false past the cap.
  bool Element() {
    // The count runs over the whole document and is not reset between definitions. Loops that
    // append to the tree call this before reading the item, so the cap applies before the item is
    // stored.
    if (++elements_ <= kMaxElements) return true;
    return Fail(tok_.loc, "the schema holds more than " + std::to_string(kMaxElements) +
                              " fields, arguments, values and other elements");
  }

  bool Peek(Tok kind) const { return tok_.kind == kind; }
  bool PeekName(std::string_view name) const { return tok_.kind == Tok::kName && tok_.raw == name; }

  // On a mismatch the token stays in place and the message names both the wanted and the found
  // token.
  bool Expect(Tok kind) {
    if (tok_.kind != kind) return Unexpected(TokenKindText(kind));
    return Advance();
  }

  // Consumes the token when it is of this kind.
  bool Skip(Tok kind, bool* skipped) {
    *skipped = tok_.kind == kind;
    // Absence is not a failure: the result is false only when the lexer fails on the following
    // token. Whether the token was there is told by *skipped alone.
    return !*skipped || Advance();
  }

  bool ExpectKeyword(std::string_view word) {
    if (!PeekName(word)) return Unexpected("\"" + std::string(word) + "\"");
    return Advance();
  }

  // Keywords are not reserved, so a type or field may be called "type" or "input". Both outputs
  // are taken before Advance replaces the token.
  bool Name(std::string* name, Loc* loc) {
    if (tok_.kind != Tok::kName) return Unexpected("a name");
    *name = std::string(tok_.raw);
    *loc = tok_.loc;
    return Advance();
  }

  bool Named(NamedRef* ref) { return Name(&ref->name, &ref->loc); }

  // Skips a description: its text is checked by the lexer, then dropped.
  bool Description() {
    if (tok_.kind == Tok::kString || tok_.kind == Tok::kBlockString) return Advance();
    return true;
  }

  bool Definition(Document* doc) {
    const bool described = Peek(Tok::kString) || Peek(Tok::kBlockString);
    // Saved now because Description moves past the string, and the error for a described extension
    // points at the description.
    const Loc desc_loc = tok_.loc;
    if (!Description()) return false;
    if (tok_.kind != Tok::kName) {
      // A bare "{" opens an anonymous query in GraphQL, hence the specific message. After a
      // description it gets the general one.
      if (Peek(Tok::kBraceL) && !described) {
        return Fail(tok_.loc, "operations and fragments cannot appear in a schema; only type-system definitions can");
      }
      return Unexpected("a definition");
    }
    const std::string_view word = tok_.raw;
    if (word == "extend") {
      if (described) return Fail(desc_loc, "an extension cannot have a description");
      if (!Advance()) return false;
      if (tok_.kind != Tok::kName) return Unexpected("the kind of definition to extend");
      return KeywordDefinition(doc, std::string(tok_.raw), /*extension=*/true);
    }
    if (word == "query" || word == "mutation" || word == "subscription" || word == "fragment") {
      return Fail(tok_.loc, "operations and fragments cannot appear in a schema; only type-system definitions can");
    }
    return KeywordDefinition(doc, std::string(word), /*extension=*/false);
  }

  // The definition or extension that starts with word ("type", "enum", ...).
  bool KeywordDefinition(Document* doc, const std::string& word, bool extension) {
    // Location of the keyword, after any "extend". Schema keeps it, while Name replaces it with
    // the location of the name for types and directives.
    const Loc loc = tok_.loc;
    if (word == "schema") return Schema(doc, extension, loc);
    // Directives have no extension form, so "extend directive" matches no branch below and ends in
    // the error for an unknown kind.
    if (word == "directive" && !extension) return DirectiveDefinition(doc, loc);
    TypeDef def;
    def.extension = extension;
    def.loc = loc;
    if (word == "scalar") {
      def.kind = TypeKind::kScalar;
    } else if (word == "type") {
      def.kind = TypeKind::kObject;
    } else if (word == "interface") {
      def.kind = TypeKind::kInterface;
    } else if (word == "union") {
      def.kind = TypeKind::kUnion;
    } else if (word == "enum") {
      def.kind = TypeKind::kEnum;
    } else if (word == "input") {
      def.kind = TypeKind::kInputObject;
    } else {
      // The keyword has not been consumed yet, so the message quotes it as the token found.
      return extension ? Unexpected("schema, scalar, type, interface, union, enum or input after \"extend\"")
                       : Unexpected("a definition (schema, scalar, type, interface, union, enum, input or directive)");
    }
    if (!Advance() || !Name(&def.name, &def.loc)) return false;
    // The order is fixed: name, interfaces, directives, body. For other kinds "implements" is left
    // in tok_ and rejected later as an unexpected token.
    if ((def.kind == TypeKind::kObject || def.kind == TypeKind::kInterface) && !Interfaces(&def.interfaces)) {
      return false;
    }
    if (!Directives(&def.directives)) return false;
    // The body is optional, so "type A" alone is accepted. Once its opening token is present, the
    // body must hold at least one entry, because the readers loop with do-while.
    switch (def.kind) {
      case TypeKind::kScalar:
        break;
      case TypeKind::kObject:
      case TypeKind::kInterface:
        if (Peek(Tok::kBraceL) && !Fields(&def.fields)) return false;
        break;
      case TypeKind::kUnion:
        if (Peek(Tok::kEquals) && !Members(&def.members)) return false;
        break;
      case TypeKind::kEnum:
        if (Peek(Tok::kBraceL) && !EnumValues(&def.values)) return false;
        break;
      case TypeKind::kInputObject:
        if (Peek(Tok::kBraceL) && !InputValues(Tok::kBraceL, Tok::kBraceR, &def.input_fields)) return false;
        break;
    }
    // An extension must add something.
    const bool has_body = !def.interfaces.empty() || !def.directives.empty() || !def.fields.empty() ||
                          !def.input_fields.empty() || !def.values.empty() || !def.members.empty();
    // For "extend type A" at the end of the input, all lists are empty and the error points at the
    // end, where the addition was expected.
    if (extension && !has_body) {
      return Unexpected(def.kind == TypeKind::kScalar ? "directives in the scalar extension"
                                                      : "something to add in the extension");
    }
    doc->types.push_back(std::move(def));
    return true;
  }

  bool Schema(Document* doc, bool extension, Loc loc) {
    SchemaDef def;
    def.extension = extension;
    def.loc = loc;
    if (!Advance() || !Directives(&def.directives)) return false;
    // A definition must have a body; an extension may do without one if it carries directives.
    if (Peek(Tok::kBraceL) || !extension) {
      if (!Expect(Tok::kBraceL)) return false;
      // The first pass runs without testing for "}", so "schema {}" fails with a request for
      // query, mutation or subscription. Repeated operations are kept as written.
      do {
        OperationTypeDef op;
        op.loc = tok_.loc;
        if (!Element()) return false;
        if (!PeekName("query") && !PeekName("mutation") && !PeekName("subscription")) {
          return Unexpected("query, mutation or subscription");
        }
        op.operation = std::string(tok_.raw);
        if (!Advance() || !Expect(Tok::kColon) || !Named(&op.type)) return false;
        def.operations.push_back(std::move(op));
      } while (!Peek(Tok::kBraceR));
      if (!Advance()) return false;
    } else if (def.directives.empty()) {
      return Unexpected("directives or operation types in the schema extension");
    }
    doc->schemas.push_back(std::move(def));
    return true;
  }

  bool DirectiveDefinition(Document* doc, Loc loc) {
    DirectiveDef def;
    def.loc = loc;
    if (!Advance() || !Expect(Tok::kAt) || !Name(&def.name, &def.loc)) return false;
    if (Peek(Tok::kParenL) && !InputValues(Tok::kParenL, Tok::kParenR, &def.args)) return false;
    // Tested before "on" because the word is optional and comes between the arguments and the
    // locations.
    if (PeekName("repeatable")) {
      def.repeatable = true;
      if (!Advance()) return false;
    }
    if (!ExpectKeyword("on")) return false;
    bool pipe;
    // Allows a leading "|", as in "on | FIELD | QUERY". The result is not looked at here; the Skip
    // at the end of the loop sets pipe again and decides whether another location follows.
    if (!Skip(Tok::kPipe, &pipe)) return false;
    do {
      NamedRef where;
      if (!Element()) return false;
      if (tok_.kind != Tok::kName) return Unexpected("a directive location");
      const auto* end = std::end(kDirectiveLocations);
      // Checked while the name is still in tok_, so the error points at the location itself.
      if (std::find(std::begin(kDirectiveLocations), end, tok_.raw) == end) {
        return Fail(tok_.loc, "unknown directive location \"" + std::string(tok_.raw) + "\"");
      }
      if (!Named(&where)) return false;
      def.locations.push_back(std::move(where));
      if (!Skip(Tok::kPipe, &pipe)) return false;
    } while (pipe);
    doc->directives.push_back(std::move(def));
    return true;
  }

  // Without "implements" this succeeds and leaves the list empty. One "&" may precede the first
  // name; after that, a name must follow each "&".
  bool Interfaces(std::vector<NamedRef>* out) {
    if (!PeekName("implements")) return true;
    if (!Advance()) return false;
    bool amp;
    if (!Skip(Tok::kAmp, &amp)) return false;
    do {
      NamedRef ref;
      if (!Element() || !Named(&ref)) return false;
      out->push_back(std::move(ref));
      if (!Skip(Tok::kAmp, &amp)) return false;
    } while (amp);
    return true;
  }

  // The caller has already seen "=", which the first Advance consumes. A leading "|" is allowed,
  // but at least one member is required.
  bool Members(std::vector<NamedRef>* out) {
    if (!Advance()) return false;
    bool pipe;
    if (!Skip(Tok::kPipe, &pipe)) return false;
    do {
      NamedRef ref;
      if (!Element() || !Named(&ref)) return false;
      out->push_back(std::move(ref));
      if (!Skip(Tok::kPipe, &pipe)) return false;
    } while (pipe);
    return true;
  }

  bool Fields(std::vector<FieldDef>* out) {
    if (!Advance()) return false;
    do {
      FieldDef f;
      if (!Element() || !Description() || !Name(&f.name, &f.loc)) return false;
      if (Peek(Tok::kParenL) && !InputValues(Tok::kParenL, Tok::kParenR, &f.args)) return false;
      if (!Expect(Tok::kColon) || !Type(&f.type) || !Directives(&f.directives)) return false;
      out->push_back(std::move(f));
    } while (!Peek(Tok::kBraceR));
    return Advance();
  }

  // Serves arguments in parentheses and input fields in braces; open and close must be a matching
  // pair. An empty pair fails because a name is required first.
  bool InputValues(Tok open, Tok close, std::vector<InputValueDef>* out) {
    if (!Expect(open)) return false;
    do {
      InputValueDef v;
      if (!Element() || !Description() || !Name(&v.name, &v.loc)) return false;
      if (!Expect(Tok::kColon) || !Type(&v.type)) return false;
      if (Peek(Tok::kEquals)) {
        // Set apart from the value so that "= null" differs from having no default.
        v.has_default = true;
        if (!Advance() || !ConstValue(&v.default_value, 0)) return false;
      }
      if (!Directives(&v.directives)) return false;
      out->push_back(std::move(v));
    } while (!Peek(close));
    return Advance();
  }

  bool EnumValues(std::vector<EnumValueDef>* out) {
    if (!Advance()) return false;
    do {
      EnumValueDef v;
      if (!Element() || !Description()) return false;
      // Must come before Name, which would accept these words. ConstValue reads them as boolean or
      // null, so an enum value spelled this way could not be written as a default.
      if (PeekName("true") || PeekName("false") || PeekName("null")) {
        return Fail(tok_.loc, "\"" + std::string(tok_.raw) + "\" is reserved and cannot be an enum value");
      }
      if (!Name(&v.name, &v.loc) || !Directives(&v.directives)) return false;
      out->push_back(std::move(v));
    } while (!Peek(Tok::kBraceR));
    return Advance();
  }

  // Reads zero or more applied directives. The recorded location is that of "@", and name_loc is
  // discarded. Parentheses may be left out, but "()" is an error.
  bool Directives(std::vector<Directive>* out) {
    while (Peek(Tok::kAt)) {
      Directive d;
      d.loc = tok_.loc;
      Loc name_loc;
      if (!Element() || !Advance() || !Name(&d.name, &name_loc)) return false;
      if (Peek(Tok::kParenL)) {
        if (!Advance()) return false;
        do {
          Argument a;
          if (!Element() || !Name(&a.name, &a.loc) || !Expect(Tok::kColon) || !ConstValue(&a.value, 0)) return false;
          d.args.push_back(std::move(a));
        } while (!Peek(Tok::kParenR));
        if (!Advance()) return false;
      }
      out->push_back(std::move(d));
    }
    return true;
  }

  // Reads the opening brackets iteratively, so deep nesting costs no stack.
  bool Type(TypeRef* type) {
    type->loc = tok_.loc;
    int lists = 0;
    while (Peek(Tok::kBracketL)) {
      // 64 opening brackets pass and the 65th is refused.
      if (++lists > kMaxNesting) {
        return Fail(tok_.loc, "list types are nested more than " + std::to_string(kMaxNesting) + " levels deep");
      }
      if (!Advance()) return false;
    }
    Loc loc;
    if (!Name(&type->name, &loc)) return false;
    std::string inner_out;  // wrappers from the inside out
    bool bang;
    if (!Skip(Tok::kBang, &bang)) return false;
    if (bang) inner_out += '!';
    // Asks for one "]" per "[" counted above. An extra "]" is left for the caller, which rejects
    // it as unexpected.
    for (int i = 0; i < lists; ++i) {
      if (!Expect(Tok::kBracketR)) return false;
      inner_out += '[';
      if (!Skip(Tok::kBang, &bang)) return false;
      if (bang) inner_out += '!';
    }
    // Reversed so that the outermost wrapper comes first. For "[Int]!" the loop collects "[!" and
    // the stored text is "![", read as non-null, then list.
    type->wrappers.assign(inner_out.rbegin(), inner_out.rend());
    return true;
  }

  bool ConstValue(Value* v, int depth) {
    // This recursion is bounded by depth, which starts at 0 and grows by one per list or object.
    // 64 nested lists are accepted when the innermost is empty; an item inside it would be at
    // depth 64 and is refused.
    if (depth >= kMaxNesting) {
      return Fail(tok_.loc, "values are nested more than " + std::to_string(kMaxNesting) + " levels deep");
    }
    v->loc = tok_.loc;
    switch (tok_.kind) {
      case Tok::kInt:
      case Tok::kFloat:
        v->kind = tok_.kind == Tok::kInt ? Value::Kind::kInt : Value::Kind::kFloat;
        // Numbers stay as source text, so no range is checked and no precision is lost here.
        v->text = std::string(tok_.raw);
        return Advance();
      case Tok::kString:
        v->kind = Value::Kind::kString;
        // The decoded text can be moved out because Advance refills the token next.
        v->text = std::move(tok_.value);
        return Advance();
      case Tok::kBlockString:
        v->kind = Value::Kind::kString;
        v->text = BlockStringTokenValue(tok_.raw);
        return Advance();
      case Tok::kName:
        if (tok_.raw == "true" || tok_.raw == "false") {
          v->kind = Value::Kind::kBoolean;
        } else if (tok_.raw == "null") {
          v->kind = Value::Kind::kNull;
        } else {
          // Whether the name belongs to the expected enum is not checked here.
          v->kind = Value::Kind::kEnum;
        }
        v->text = std::string(tok_.raw);
        return Advance();
      case Tok::kDollar:
        return Fail(tok_.loc, "variables cannot be used in a schema; only constant values can");
      case Tok::kBracketL:
        v->kind = Value::Kind::kList;
        if (!Advance()) return false;
        // Empty lists and objects are valid values, unlike empty definition bodies. At the end of
        // the input the nested ConstValue reports the error, so the loop cannot run on.
        while (!Peek(Tok::kBracketR)) {
          Value item;
          if (!Element() || !ConstValue(&item, depth + 1)) return false;
          v->items.push_back(std::move(item));
        }
        return Advance();
      case Tok::kBraceL:
        v->kind = Value::Kind::kObject;
        if (!Advance()) return false;
        while (!Peek(Tok::kBraceR)) {
          std::string name;
          Loc loc;
          Value item;
          if (!Element() || !Name(&name, &loc) || !Expect(Tok::kColon) || !ConstValue(&item, depth + 1)) {
            return false;
          }
          v->fields.emplace_back(std::move(name), std::move(item));
          // Kept in step with fields: entry i holds the location of the name in fields[i].
          // Repeated names are all stored.
          v->field_locs.push_back(loc);
        }
        return Advance();
      default:
        return Unexpected("a value");
    }
  }

  Lexer lexer_;
  SyntaxError* error_;
  Token tok_;
  size_t elements_ = 0;
};

}  // namespace

// Walks the wrappers from the last, innermost one outwards: "Int" with "![" becomes "[Int]" and
// then "[Int]!". This undoes the reversal made in Type.
std::string TypeText(const TypeRef& t) {
  std::string s = t.name;
  for (size_t i = t.wrappers.size(); i-- > 0;) {
    if (t.wrappers[i] == '[') {
      s = "[" + s + "]";
    } else {
      s += '!';
    }
  }
  return s;
}

// Gives the spellings used by __TypeKind in the prelude. That enum also has LIST and NON_NULL,
// which are wrappers in a TypeRef and not kinds here.
const char* KindName(TypeKind kind) {
  switch (kind) {
    case TypeKind::kScalar: return "SCALAR";
    case TypeKind::kObject: return "OBJECT";
    case TypeKind::kInterface: return "INTERFACE";
    case TypeKind::kUnion: return "UNION";
    case TypeKind::kEnum: return "ENUM";
    case TypeKind::kInputObject: return "INPUT_OBJECT";
  }
  return "";
}

// Wording for messages and prose. Without a default case, compilers that check enum switches can
// warn when a new kind is not handled.
const char* KindWords(TypeKind kind) {
  switch (kind) {
    case TypeKind::kScalar: return "scalar";
    case TypeKind::kObject: return "object type";
    case TypeKind::kInterface: return "interface";
    case TypeKind::kUnion: return "union";
    case TypeKind::kEnum: return "enum";
    case TypeKind::kInputObject: return "input object type";
  }
  return "";
}

// Both caps start from zero on each call. After a failure *doc still holds the definitions
// completed before the error.
bool ParseDocument(std::string_view source, Document* doc, SyntaxError* error) {
  return Parser(source, error).Run(doc);
}

}  // namespace quarn::graphql
