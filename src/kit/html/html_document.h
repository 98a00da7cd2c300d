// A parsed HTML document (gumbo, the HTML5 parsing rules browsers use), copied into a tree of
// HtmlNode that can be read, changed and written back as HTML.
#pragma once

#include "kit/html/html_node.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace kit {

class HtmlDocument {
public:
    HtmlDocument();
    HtmlDocument(HtmlDocument &&) noexcept;
    HtmlDocument &operator=(HtmlDocument &&) noexcept;
    HtmlDocument(const HtmlDocument &) = delete;
    HtmlDocument &operator=(const HtmlDocument &) = delete;
    ~HtmlDocument();

    // Always gives a whole document (html, head and body exist), whatever the input.
    static HtmlDocument parse(const QString &html);
    static HtmlDocument parse(const QByteArray &utf8);

    HtmlNode *root() const { return m_root; }
    // The html, head and body elements (null only if they were detached).
    HtmlNode *documentElement() const;
    HtmlNode *head() const;
    HtmlNode *body() const;

    // New nodes, not yet in the tree.
    HtmlNode *createElement(const QString &tag);
    HtmlNode *createText(const QString &text);
    HtmlNode *createComment(const QString &text);

    // The node and its descendants as HTML (the document: its children).
    QString toHtml(const HtmlNode *node = nullptr) const;
    // The children of the node as HTML.
    QString innerHtml(const HtmlNode *node) const;

    // Elements that have no end tag and no children when written.
    static bool isVoidElement(QStringView tag);

private:
    HtmlNode *create(HtmlNodeKind kind);

    std::vector<std::unique_ptr<HtmlNode>> m_nodes;
    HtmlNode *m_root = nullptr;
};

} // namespace kit
