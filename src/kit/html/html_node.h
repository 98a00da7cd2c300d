// One node of a parsed HTML tree: the document, an element (lower-case tag, attributes in
// source order), a run of text or a comment. Nodes belong to their HtmlDocument.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kit {

class HtmlDocument;

struct HtmlAttribute {
    QString name;  // lower-case
    QString value; // entities decoded
    friend bool operator==(const HtmlAttribute &, const HtmlAttribute &) = default;
};

enum class HtmlNodeKind { Document, Element, Text, Comment };

// What a walk does after visiting a node.
enum class HtmlWalk { Continue, SkipChildren, Stop };

class HtmlNode {
public:
    HtmlNodeKind kind() const { return m_kind; }
    bool isElement() const { return m_kind == HtmlNodeKind::Element; }
    bool isElement(QStringView tag) const { return isElement() && m_tag == tag; }
    bool isText() const { return m_kind == HtmlNodeKind::Text; }

    // Lower-case, also for tags the parser does not know; empty for non-elements.
    const QString &tag() const { return m_tag; }
    // The content of a text or comment node (entities decoded).
    const QString &text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

    const QList<HtmlAttribute> &attributes() const { return m_attributes; }
    bool hasAttribute(QStringView name) const;
    QString attribute(QStringView name, const QString &fallback = {}) const;
    // Replaces the value of an existing attribute (keeping its place) or appends it.
    void setAttribute(const QString &name, const QString &value);
    bool removeAttribute(QStringView name);
    // Removes every attribute the predicate accepts; returns how many went.
    qsizetype removeAttributesIf(const std::function<bool(const HtmlAttribute &)> &predicate);
    // The white-space separated words of the class attribute.
    QStringList classes() const;
    bool hasClass(QStringView name) const;

    HtmlNode *parent() const { return m_parent; }
    const QList<HtmlNode *> &children() const { return m_children; }
    HtmlNode *firstChild() const { return m_children.isEmpty() ? nullptr : m_children.first(); }
    qsizetype indexInParent() const;
    // How many ancestors the node has (the document has none).
    int depth() const;
    // The nearest ancestor (or the node itself) with this tag, or null.
    HtmlNode *closest(QStringView tag);

    // Moving nodes: a node given to appendChild/insertChild leaves its former parent first.
    void appendChild(HtmlNode *child);
    void insertChild(qsizetype index, HtmlNode *child);
    // Detaches the node from its parent; it stays owned by the document (and is not written).
    void detach();
    // Puts the node's children in its place and detaches it.
    void unwrap();

    // Elements below this node (not the node itself) in document order.
    QList<HtmlNode *> descendantsByTag(QStringView tag) const;
    // The concatenated text of the node and its descendants.
    QString textContent() const;

    // Pre-order walk of the node and its descendants, without recursion (trees may be very deep).
    // `enter` decides whether to go into the children; `leave` runs after an element's children
    // (also when they were skipped). Returns false when the walk was stopped.
    bool walk(const std::function<HtmlWalk(HtmlNode &)> &enter,
              const std::function<void(HtmlNode &)> &leave = {});

private:
    friend class HtmlDocument;
    explicit HtmlNode(HtmlNodeKind kind) : m_kind(kind) {}

    HtmlNodeKind m_kind;
    QString m_tag;
    QString m_text;
    QList<HtmlAttribute> m_attributes;
    HtmlNode *m_parent = nullptr;
    QList<HtmlNode *> m_children;
};

} // namespace kit
