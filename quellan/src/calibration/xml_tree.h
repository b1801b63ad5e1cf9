// libxml2 documents with owned lifetimes, read so that nothing outside the
// text is ever fetched, and validated against the document type that the
// text declares itself.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quellan::xml {

class XmlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct FreeDoc {
    void operator()(xmlDoc *Doc) const noexcept { xmlFreeDoc(Doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, FreeDoc>;

// A document holding only the root element RootName.
DocPtr NewDocument(std::string_view RootName);

// Parses Text and validates it against the declarations of its internal
// subset. Nothing is loaded from elsewhere: no network, no external subset,
// no entity; a document type with an external identifier, or one that
// declares any entity, is refused. Blanks between elements are dropped, so
// that Dump indents a read document as it indents a new one. Throws XmlError
// with the first error, prefixed by Name and the line.
DocPtr ParseValid(std::string_view Text, std::string_view Name);

// Child elements are found by their local name: children written without a
// namespace inherit their parent's default namespace once the file is read.
xmlNode *FindChild(const xmlNode *Parent, std::string_view Name);
std::vector<xmlNode *> ChildElements(const xmlNode *Parent);
bool HasName(const xmlNode *Element, std::string_view Name);
std::string_view NameOf(const xmlNode *Element);
// Href of the element's namespace, "" without one.
std::string_view NamespaceOf(const xmlNode *Element);

std::string Content(const xmlNode *Element);

// Appends a child element holding Text; an empty Text gives an empty element.
xmlNode *AppendChild(xmlNode *Parent, std::string_view Name, std::string_view Text = {});
// Appends a child element in the default namespace Href (written as the
// element's xmlns attribute).
xmlNode *AppendChildInNamespace(xmlNode *Parent, std::string_view Name, std::string_view Href);
void RemoveChildren(xmlNode *Element);
// Unlinks Element from its parent and frees it.
void RemoveElement(xmlNode *Element);

// The element and all it holds in Encoding (UTF-8 when empty), indented by
// two blanks per level, lines separated by LF, no line end after the last
// one. Characters that Encoding lacks are written as character references.
std::string Dump(xmlNode *Element, std::string_view Encoding = {});

} // namespace quellan::xml
