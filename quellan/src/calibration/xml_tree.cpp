#include "xml_tree.h"

#include <libxml/parser.h>
#include <libxml/valid.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <climits>

namespace quellan::xml {

namespace {

const xmlChar *Chars(const std::string &Text) {
    return reinterpret_cast<const xmlChar *>(Text.c_str());
}

std::string_view View(const xmlChar *Text) {
    return Text ? std::string_view(reinterpret_cast<const char *>(Text)) : std::string_view();
}

// Collects the first error libxml2 reports while it lives, in place of
// libxml2's printing to stderr, and restores the handler it found. Warnings
// (such as the one for the relative namespace "index_1") are dropped.
class ErrorCapture {
  public:
    ErrorCapture() : Saved_(xmlStructuredError), SavedContext_(xmlStructuredErrorContext) {
        xmlSetStructuredErrorFunc(this, &ErrorCapture::Handle);
    }
    ~ErrorCapture() { xmlSetStructuredErrorFunc(SavedContext_, Saved_); }
    ErrorCapture(const ErrorCapture &) = delete;
    ErrorCapture &operator=(const ErrorCapture &) = delete;

    bool Failed() const { return !First_.empty(); }

    [[noreturn]] void Throw(std::string_view Name, std::string_view Fallback) const {
        throw XmlError(std::string(Name) + ": " +
                       (First_.empty() ? std::string(Fallback) : First_));
    }

  private:
    static void Handle(void *Self, xmlError *Error) {
        auto &capture = *static_cast<ErrorCapture *>(Self);
        if (Error->level < XML_ERR_ERROR || !capture.First_.empty()) return;
        std::string message(View(reinterpret_cast<const xmlChar *>(Error->message)));
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        capture.First_ =
            Error->line > 0 ? "line " + std::to_string(Error->line) + ": " + message : message;
    }

    xmlStructuredErrorFunc Saved_;
    void *SavedContext_;
    std::string First_;
};

struct FreeParserCtxt {
    void operator()(xmlParserCtxt *Ctxt) const noexcept { xmlFreeParserCtxt(Ctxt); }
};
struct FreeValidCtxt {
    void operator()(xmlValidCtxt *Ctxt) const noexcept { xmlFreeValidCtxt(Ctxt); }
};
struct FreeBuffer {
    void operator()(xmlBuffer *Buffer) const noexcept { xmlBufferFree(Buffer); }
};

// Validation would fetch an external subset, and entities are how a file
// reaches out (external ones) or blows up (nested ones). Ours declare none.
void RefuseOutsideReferences(const xmlDoc &Doc, std::string_view Name) {
    const xmlDtd *dtd = Doc.intSubset;
    if (!dtd) throw XmlError(std::string(Name) + ": the file declares no document type");
    if (dtd->ExternalID || dtd->SystemID || Doc.extSubset)
        throw XmlError(std::string(Name) + ": the document type refers to an outside file");
    if (dtd->entities || dtd->pentities)
        throw XmlError(std::string(Name) + ": the document type declares entities");
}

// Throws XmlError unless Doc follows the declarations of its internal subset.
void Validate(xmlDoc *Doc, std::string_view Name) {
    RefuseOutsideReferences(*Doc, Name);
    ErrorCapture errors;
    const std::unique_ptr<xmlValidCtxt, FreeValidCtxt> ctxt(xmlNewValidCtxt());
    if (!ctxt) throw std::bad_alloc();
    if (xmlValidateDocument(ctxt.get(), Doc) != 1 || errors.Failed())
        errors.Throw(Name, "the file does not follow its document type");
}

// Control bytes that no text holds, NUL among them. Only asked of a file
// that did not parse: a UTF-16 file has NUL bytes and is XML all the same.
bool HasBinaryBytes(std::string_view Text) {
    return std::any_of(Text.begin(), Text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
    });
}

} // namespace

DocPtr NewDocument(std::string_view RootName) {
    DocPtr doc(xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0")));
    if (!doc) throw std::bad_alloc();
    xmlNode *root = xmlNewDocNode(doc.get(), nullptr, Chars(std::string(RootName)), nullptr);
    if (!root) throw std::bad_alloc();
    xmlDocSetRootElement(doc.get(), root);
    return doc;
}

DocPtr ParseValid(std::string_view Text, std::string_view Name) {
    if (Text.size() > static_cast<std::size_t>(INT_MAX))
        throw XmlError(std::string(Name) + ": the file is too large");
    ErrorCapture errors;
    const std::unique_ptr<xmlParserCtxt, FreeParserCtxt> ctxt(xmlNewParserCtxt());
    if (!ctxt) throw std::bad_alloc();
    // No XML_PARSE_DTDLOAD, XML_PARSE_NOENT or XML_PARSE_DTDVALID: any of
    // them would load external subsets or entities while parsing.
    DocPtr doc(xmlCtxtReadMemory(ctxt.get(), Text.data(), static_cast<int>(Text.size()), nullptr,
                                 nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS));
    if (!doc || !ctxt->wellFormed || errors.Failed()) {
        // libxml2 would call such bytes an empty document.
        if (HasBinaryBytes(Text))
            throw XmlError(std::string(Name) + ": the file is not a text (XML) file");
        errors.Throw(Name, "the file is not well-formed XML");
    }
    if (!xmlDocGetRootElement(doc.get()))
        throw XmlError(std::string(Name) + ": the file holds no root element");
    Validate(doc.get(), Name);
    return doc;
}

bool HasName(const xmlNode *Element, std::string_view Name) {
    return Element && Element->type == XML_ELEMENT_NODE && View(Element->name) == Name;
}

std::string_view NameOf(const xmlNode *Element) { return View(Element->name); }

xmlNode *FindChild(const xmlNode *Parent, std::string_view Name) {
    for (xmlNode *child = Parent ? Parent->children : nullptr; child; child = child->next)
        if (HasName(child, Name)) return child;
    return nullptr;
}

std::vector<xmlNode *> ChildElements(const xmlNode *Parent) {
    std::vector<xmlNode *> children;
    for (xmlNode *child = Parent ? Parent->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) children.push_back(child);
    return children;
}

std::string_view NamespaceOf(const xmlNode *Element) {
    return Element && Element->ns ? View(Element->ns->href) : std::string_view();
}

std::string Content(const xmlNode *Element) {
    xmlChar *text = xmlNodeGetContent(Element);
    std::string content(View(text));
    xmlFree(text);
    return content;
}

xmlNode *AppendChild(xmlNode *Parent, std::string_view Name, std::string_view Text) {
    const std::string name(Name);
    // xmlNewTextChild escapes the text; without text the element is written
    // in its short form.
    xmlNode *child = Text.empty()
                         ? xmlNewChild(Parent, nullptr, Chars(name), nullptr)
                         : xmlNewTextChild(Parent, nullptr, Chars(name), Chars(std::string(Text)));
    if (!child) throw std::bad_alloc();
    return child;
}

xmlNode *AppendChildInNamespace(xmlNode *Parent, std::string_view Name, std::string_view Href) {
    xmlNode *child = AppendChild(Parent, Name);
    xmlNs *ns = xmlNewNs(child, Chars(std::string(Href)), nullptr);
    if (!ns) throw std::bad_alloc();
    xmlSetNs(child, ns);
    return child;
}

void RemoveElement(xmlNode *Element) {
    xmlUnlinkNode(Element);
    xmlFreeNode(Element);
}

void RemoveChildren(xmlNode *Element) {
    while (xmlNode *child = Element->children) RemoveElement(child);
}

std::string Dump(xmlNode *Element, std::string_view Encoding) {
    const std::unique_ptr<xmlBuffer, FreeBuffer> buffer(xmlBufferCreate());
    if (!buffer) throw std::bad_alloc();
    // Named even for UTF-8: without a name, libxml2 writes every character
    // beyond ASCII as a reference.
    const std::string encoding = Encoding.empty() ? "UTF-8" : std::string(Encoding);
    xmlSaveCtxt *save = xmlSaveToBuffer(buffer.get(), encoding.c_str(), XML_SAVE_FORMAT);
    if (!save)
        throw XmlError("the calibration document cannot be written in the encoding " + encoding);
    const long written = xmlSaveTree(save, Element);
    if (xmlSaveClose(save) < 0 || written < 0)
        throw XmlError("the calibration document cannot be written as text");
    return std::string(View(xmlBufferContent(buffer.get())));
}

} // namespace quellan::xml
