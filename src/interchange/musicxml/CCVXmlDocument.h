#pragma once
// A small read-only element tree of an XML file, built through expat for the MusicXML reader: element names,
// attributes and character data, nothing else (no namespaces, comments, processing instructions or document
// type). The document owns every node; a node is valid while its document lives.
//
// The parser is hardened for files from outside: no external entity or external DTD is ever loaded, an entity
// declaration stops the parse (MusicXML has no use for one, and it is the door to entity expansion attacks),
// expat's amplification limits stay on, and a file past kMaxFileBytes or elements nested past kMaxDepth are
// refused. A refused file says why in GetError().

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corv {

class CCVXmlDocument;
class CCVXmlElement;

// The base of elements and attributes: its document and its name, as the parser delivered it. Nodes are made
// with new; the constructor hands the node to its document, which deletes it.
class CCVXmlBase {
public:
    virtual ~CCVXmlBase() = default;
    CCVXmlBase(const CCVXmlBase&) = delete;
    CCVXmlBase& operator=(const CCVXmlBase&) = delete;

    CCVXmlDocument& GetDocument() const { return m_document; }
    const std::string& GetName() const { return m_name; }

protected:
    CCVXmlBase(CCVXmlDocument& document, std::string name);

private:
    CCVXmlDocument& m_document;
    std::string m_name;
};

// An attribute, linked at the end of its owner's attribute list when it is made.
class CCVXmlAttribute : public CCVXmlBase {
public:
    CCVXmlAttribute(CCVXmlElement& owner, std::string name, std::string value);

    std::string GetValue() const { return m_value; }
    const std::string& Value() const { return m_value; }
    CCVXmlElement& GetOwner() const { return m_owner; }
    CCVXmlAttribute* GetNextAttribute() const { return m_next; }
    CCVXmlAttribute* GetPreviousAttribute() const { return m_previous; }

private:
    friend class CCVXmlElement;
    CCVXmlElement& m_owner;
    std::string m_value;
    CCVXmlAttribute* m_next = nullptr;
    CCVXmlAttribute* m_previous = nullptr;
};

// An element, linked as the last child of its parent when it is made (the root has no parent).
class CCVXmlElement : public CCVXmlBase {
public:
    CCVXmlElement(CCVXmlDocument& document, CCVXmlElement* parent, std::string name);

    // The value of the first attribute of that exact name; false, with `value` untouched, when there is none.
    bool GetAttribute(const std::string& name, std::string& value) const;
    // All character data delivered inside the element, in document order, with the white space between its
    // children; kept as the parser delivered it, except that a carriage return becomes a line feed.
    std::string GetText() const { return m_text; }
    const std::string& Text() const { return m_text; }
    void AppendText(const char* text, std::size_t length);

    CCVXmlElement* GetParent() const { return m_parent; }
    CCVXmlElement* GetFirstChild() const { return m_firstChild; }
    CCVXmlElement* GetLastChild() const { return m_lastChild; }
    CCVXmlElement* GetNextSibling() const { return m_next; }
    CCVXmlElement* GetPreviousSibling() const { return m_previous; }
    CCVXmlAttribute* GetFirstAttribute() const { return m_firstAttribute; }
    CCVXmlAttribute* GetLastAttribute() const { return m_lastAttribute; }
    std::int32_t GetChildCount() const { return m_childCount; }

    // The first child of that exact name, or null; readers that must see every such child walk the siblings.
    CCVXmlElement* FindChild(const std::string& name) const;

private:
    friend class CCVXmlAttribute;
    CCVXmlElement* m_parent;
    CCVXmlElement* m_next = nullptr;
    CCVXmlElement* m_previous = nullptr;
    CCVXmlElement* m_firstChild = nullptr;
    CCVXmlElement* m_lastChild = nullptr;
    CCVXmlAttribute* m_firstAttribute = nullptr;
    CCVXmlAttribute* m_lastAttribute = nullptr;
    std::int32_t m_childCount = 0;
    std::string m_text;
};

// Owns every node of one tree, in creation order.
class CCVXmlDocument {
public:
    // Larger than any score a person writes (a 2000-bar file of four parts is about 20 MB).
    static constexpr std::size_t kMaxFileBytes = 128u << 20;
    // MusicXML nests about ten deep; a thousand levels is only ever an attack on the stack.
    static constexpr int kMaxDepth = 256;

    CCVXmlDocument() = default;
    CCVXmlDocument(const CCVXmlDocument&) = delete;
    CCVXmlDocument& operator=(const CCVXmlDocument&) = delete;
    ~CCVXmlDocument();

    // The first element whose start tag was seen; null while the tree is empty.
    CCVXmlElement* GetRoot() const { return m_root; }
    // Why the last parse failed; empty after a success.
    const std::string& GetError() const { return m_error; }
    std::size_t GetNodeCount() const { return m_nodes.size(); }

private:
    friend class CCVXmlBase;
    friend class CCVXmlElement;
    friend bool ParseXmlFile(CCVXmlDocument&, const std::uint8_t*, std::size_t);
    friend bool ParseXmlFile(CCVXmlDocument&, const std::string&);
    CCVXmlElement* m_root = nullptr;
    std::vector<std::unique_ptr<CCVXmlBase>> m_nodes;
    std::string m_error;
};

// Builds the tree of an empty document from a file, or from bytes in memory. True when the whole input was
// parsed and held an element; after a failure the document keeps what was built and GetError says why.
bool ParseXmlFile(CCVXmlDocument& document, const std::string& path);
bool ParseXmlFile(CCVXmlDocument& document, const std::uint8_t* data, std::size_t size);

}  // namespace corv
