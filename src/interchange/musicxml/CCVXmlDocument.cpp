/*
 * Builds an element tree from XML by feeding expat in small blocks. Both ParseXmlFile overloads
 * check the size and hand Parse a function that delivers the next block; Parse runs expat, whose
 * callbacks share one TParseContext. Its stack of open elements gives each new element its parent
 * and each piece of text its owner. Nodes link themselves into the tree and register with the
 * document as they are constructed, so the callbacks never free anything. A callback that refuses
 * the input leaves its reason in the context, and Parse turns that into the document's error.
 */
#include "interchange/musicxml/CCVXmlDocument.h"

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace corv {

// From here on the document owns the node through a unique_ptr, so a node must come from new and
// must not be deleted by anyone else.
CCVXmlBase::CCVXmlBase(CCVXmlDocument& document, std::string name) : m_document(document), m_name(std::move(name)) {
    document.m_nodes.emplace_back(this);
}

CCVXmlAttribute::CCVXmlAttribute(CCVXmlElement& owner, std::string name, std::string value)
    : CCVXmlBase(owner.GetDocument(), std::move(name)), m_owner(owner), m_value(std::move(value)) {
    // Appending at the tail keeps the list in order of creation, which is the order GetAttribute
    // searches.
    m_previous = owner.m_lastAttribute;
    if (m_previous)
        m_previous->m_next = this;
    else
        owner.m_firstAttribute = this;
    owner.m_lastAttribute = this;
}

CCVXmlElement::CCVXmlElement(CCVXmlDocument& document, CCVXmlElement* parent, std::string name)
    : CCVXmlBase(document, std::move(name)), m_parent(parent) {
    // Only the first element without a parent becomes the root. A later one is still owned by the
    // document but cannot be reached from GetRoot.
    if (!parent) {
        if (!document.m_root)
            document.m_root = this;
        return;
    }
    m_previous = parent->m_lastChild;
    if (m_previous)
        m_previous->m_next = this;
    else
        parent->m_firstChild = this;
    parent->m_lastChild = this;
    ++parent->m_childCount;
}

bool CCVXmlElement::GetAttribute(const std::string& name, std::string& value) const {
    for (const CCVXmlAttribute* attribute = m_firstAttribute; attribute; attribute = attribute->m_next) {
        if (attribute->GetName() == name) {
            value = attribute->m_value;
            return true;
        }
    }
    return false;
}

// May run several times for one element, since expat can deliver a text in pieces and child
// elements interrupt it. Only the new part is scanned for carriage returns.
void CCVXmlElement::AppendText(const char* text, std::size_t length) {
    // Older files write line ends as "&#xd;"; expat hands that on as a carriage return.
    const std::size_t start = m_text.size();
    m_text.append(text, length);
    for (std::size_t i = start; i < m_text.size(); ++i)
        if (m_text[i] == '\r')
            m_text[i] = '\n';
}

CCVXmlElement* CCVXmlElement::FindChild(const std::string& name) const {
    for (CCVXmlElement* child = m_firstChild; child; child = child->m_next)
        if (child->GetName() == name)
            return child;
    return nullptr;
}

// Nodes are deleted through the virtual destructor of CCVXmlBase. Their links to each other are
// plain pointers that no destructor follows, so the order does not matter.
CCVXmlDocument::~CCVXmlDocument() = default;

namespace {

// State of one parse, handed to the callbacks as expat's user data. It owns neither the document
// nor the parser. `open` holds the path from the root to the innermost open element, and an empty
// `refusal` means that no callback has objected.
struct TParseContext {
    CCVXmlDocument* document = nullptr;
    XML_Parser parser = nullptr;
    std::vector<CCVXmlElement*> open;
    std::string refusal;
};

// Keeps the first reason when several arise. XML_FALSE makes the stop final: XML_Parse then
// returns an error, which Parse reports using this text.
void Refuse(TParseContext& context, std::string why) {
    if (context.refusal.empty())
        context.refusal = std::move(why);
    XML_StopParser(context.parser, XML_FALSE);
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes);
void XMLCALL OnEnd(void* data, const XML_Char* name);
void XMLCALL OnText(void* data, const XML_Char* text, int length);

// Called for every kind of entity declaration. Declarations stand ahead of the elements that could
// refer to them, so the parse ends before any content is expanded. Built-in references such as
// "&amp;" need no declaration and still work.
void XMLCALL OnEntityDeclaration(void* data, const XML_Char* /*name*/, int /*parameter*/, const XML_Char* /*value*/,
                                 int /*length*/, const XML_Char* /*base*/, const XML_Char* /*systemId*/,
                                 const XML_Char* /*publicId*/, const XML_Char* /*notation*/) {
    Refuse(*static_cast<TParseContext*>(data), "the file declares an entity, which a MusicXML file never needs");
}

}  // namespace

namespace {

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& context = *static_cast<TParseContext*>(data);
    // The stack size is the depth of the parent, so level 256 is accepted and level 257 refused,
    // before a node is made for it.
    if (static_cast<int>(context.open.size()) >= CCVXmlDocument::kMaxDepth) {
        Refuse(context, "elements are nested deeper than " + std::to_string(CCVXmlDocument::kMaxDepth) + " levels");
        return;
    }
    CCVXmlElement* parent = context.open.empty() ? nullptr : context.open.back();
    auto* element = new CCVXmlElement(*context.document, parent, name);
    context.open.push_back(element);
    // expat passes names and values in turn, ended by a null: {"number", "1", null} makes one
    // attribute. The result of new is not kept because the constructor has already linked and
    // registered it.
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2)
        new CCVXmlAttribute(*element, attributes[i], attributes[i + 1]);
}

void XMLCALL OnEnd(void* data, const XML_Char* /*name*/) {
    auto& context = *static_cast<TParseContext*>(data);
    // expat may still deliver an end tag after it has been stopped, as for an empty element
    // refused in OnStart, so an empty stack has to be tolerated here.
    if (!context.open.empty())
        context.open.pop_back();
}

void XMLCALL OnText(void* data, const XML_Char* text, int length) {
    auto& context = *static_cast<TParseContext*>(data);
    // Text goes to the innermost open element: in "<a>x<b>y</b>z</a>", a gets "xz" and b gets "y".
    if (!context.open.empty() && length > 0)
        context.open.back()->AppendText(text, static_cast<std::size_t>(length));
}

// One parse over blocks handed in by `next`, which answers false on a read error.
template <typename TNext>
bool Parse(CCVXmlDocument& document, std::string& error, TNext next) {
    // The deleter frees the parser on every return path. With no encoding given, expat works it
    // out from the input itself.
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr), XML_ParserFree);
    if (!parser) {
        error = "no memory for the XML parser";
        return false;
    }
    TParseContext context;
    context.document = &document;
    context.parser = parser.get();
    XML_SetUserData(parser.get(), &context);
    XML_SetElementHandler(parser.get(), OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser.get(), OnText);
    XML_SetEntityDeclHandler(parser.get(), OnEntityDeclaration);
    // No external entity handler and no parameter-entity parsing: nothing outside the file is ever read.
    std::vector<char> block;
    bool final = false;
    while (!final) {
        // `next` must set `final` along with the last block, which may be empty: XML_Parse needs
        // that closing call to notice input that ends too early.
        if (!next(block, final)) {
            error = "the file could not be read";
            return false;
        }
        if (XML_Parse(parser.get(), block.data(), static_cast<int>(block.size()), final ? XML_TRUE : XML_FALSE) !=
            XML_STATUS_OK) {
            // The refusal is looked at first because expat itself would only report that parsing
            // was aborted.
            if (!context.refusal.empty()) {
                error = context.refusal;
            } else {
                error = std::string("the XML is damaged: ") + XML_ErrorString(XML_GetErrorCode(parser.get())) +
                        " at line " + std::to_string(XML_GetCurrentLineNumber(parser.get()));
            }
            return false;
        }
    }
    // Ensures that success means GetRoot is not null.
    if (!document.GetRoot()) {
        error = "the file holds no element";
        return false;
    }
    return true;
}

constexpr std::size_t kBlockBytes = 1024;

std::string SizeRefusal() {
    return "the file is larger than " + std::to_string(CCVXmlDocument::kMaxFileBytes >> 20) + " MB";
}

}  // namespace

bool ParseXmlFile(CCVXmlDocument& document, const std::string& path) {
    document.m_error.clear();
    // Binary mode hands expat the bytes unchanged, as its encoding detection and line counting
    // need.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        document.m_error = "the file cannot be opened";
        return false;
    }
    // A file known to be too large is refused before a byte of it is parsed; the count below catches one
    // that grows while it is read.
    std::error_code sizeError;
    // This overload reports failure through `sizeError` instead of throwing. If the size cannot be
    // told, reading goes on and the running total sets the limit.
    const auto fileSize = std::filesystem::file_size(path, sizeError);
    if (!sizeError && fileSize > CCVXmlDocument::kMaxFileBytes) {
        document.m_error = SizeRefusal();
        return false;
    }
    std::size_t total = 0;
    bool tooLarge = false;
    const bool parsed = Parse(document, document.m_error, [&](std::vector<char>& block, bool& final) {
        block.resize(kBlockBytes);
        const std::size_t got = std::fread(block.data(), 1, kBlockBytes, file.get());
        block.resize(got);
        if (std::ferror(file.get()))
            return false;
        // Counted before the block reaches expat. A file of exactly kMaxFileBytes passes; one byte
        // more ends the parse.
        total += got;
        if (total > CCVXmlDocument::kMaxFileBytes) {
            tooLarge = true;
            return false;
        }
        final = std::feof(file.get()) != 0;
        return true;
    });
    // Parse saw only a false from the reader and wrote that the file could not be read, so the
    // real reason replaces it here, after Parse has returned.
    if (tooLarge)
        document.m_error = SizeRefusal();
    return parsed;
}

bool ParseXmlFile(CCVXmlDocument& document, const std::uint8_t* data, std::size_t size) {
    document.m_error.clear();
    if (size > CCVXmlDocument::kMaxFileBytes) {
        document.m_error = SizeRefusal();
        return false;
    }
    std::size_t offset = 0;
    return Parse(document, document.m_error, [&](std::vector<char>& block, bool& final) {
        // 2500 bytes go in as 1024, 1024 and 452, the last one marked final. Size 0 gives a single
        // empty final block, which expat rejects for having no element.
        const std::size_t count = std::min(kBlockBytes, size - offset);
        block.assign(data + offset, data + offset + count);
        offset += count;
        final = offset == size;
        return true;
    });
}

}  // namespace corv
