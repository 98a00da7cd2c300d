/*
 * Holds one node's attributes and tree links, with the edits and the traversal that parsing,
 * cleaning and writing use. The parent pointer and the child list describe one link from both
 * ends; insertChild and detach keep them in step, and unwrap and appendChild go through these two.
 * walk runs without recursion and lets its enter callback detach or unwrap the node just entered.
 * Nothing here creates or frees a node.
 */
#include "kit/html/html_node.h"

#include <QRegularExpression>

namespace kit {

bool HtmlNode::hasAttribute(QStringView name) const
{
    for (const HtmlAttribute &attribute : m_attributes) {
        if (attribute.name == name)
            return true;
    }
    return false;
}

// Stored names are lower case and compared exactly, so the name must be passed in lower case. The
// fallback stands in for a missing attribute; an empty one gives its empty value.
QString HtmlNode::attribute(QStringView name, const QString &fallback) const
{
    for (const HtmlAttribute &attribute : m_attributes) {
        if (attribute.name == name)
            return attribute.value;
    }
    return fallback;
}

void HtmlNode::setAttribute(const QString &name, const QString &value)
{
    const QString lower = name.toLower();
    for (HtmlAttribute &attribute : m_attributes) {
        if (attribute.name == lower) {
            attribute.value = value;
            return;
        }
    }
    m_attributes.append({lower, value});
}

bool HtmlNode::removeAttribute(QStringView name)
{
    return removeAttributesIf([name](const HtmlAttribute &attribute) { return attribute.name == name; }) > 0;
}

qsizetype HtmlNode::removeAttributesIf(const std::function<bool(const HtmlAttribute &)> &predicate)
{
    return m_attributes.removeIf(predicate);
}

QStringList HtmlNode::classes() const
{
    static const QRegularExpression space(QStringLiteral("[ \\t\\n\\f\\r]+"));
    return attribute(u"class").split(space, Qt::SkipEmptyParts);
}

bool HtmlNode::hasClass(QStringView name) const
{
    return classes().contains(name.toString());
}

qsizetype HtmlNode::indexInParent() const
{
    return m_parent ? m_parent->m_children.indexOf(this) : -1;
}

int HtmlNode::depth() const
{
    int depth = 0;
    for (const HtmlNode *node = m_parent; node; node = node->m_parent)
        ++depth;
    return depth;
}

HtmlNode *HtmlNode::closest(QStringView tag)
{
    for (HtmlNode *node = this; node; node = node->m_parent) {
        if (node->isElement(tag))
            return node;
    }
    return nullptr;
}

void HtmlNode::appendChild(HtmlNode *child)
{
    insertChild(m_children.size(), child);
}

void HtmlNode::insertChild(qsizetype index, HtmlNode *child)
{
    // child must not be an ancestor of this node either: the parent links would form a ring and
    // depth() would not end.
    Q_ASSERT(child && child != this);
    // Taking out an earlier sibling shifts the target. Moving a in [a, b, c] to index 2 uses index
    // 1 after the removal and gives [b, a, c], still before c.
    if (child->m_parent == this && child->indexInParent() < index)
        --index;
    child->detach();
    child->m_parent = this;
    m_children.insert(qBound<qsizetype>(0, index, m_children.size()), child);
}

void HtmlNode::detach()
{
    if (!m_parent)
        return;
    m_parent->m_children.removeOne(this);
    m_parent = nullptr;
}

void HtmlNode::unwrap()
{
    if (!m_parent)
        return;
    HtmlNode *parent = m_parent;
    qsizetype index = indexInParent();
    // A copy, because each insertChild takes the child out of m_children. The children go in
    // behind this node in order, and detaching it moves the first one to its old index.
    const QList<HtmlNode *> children = m_children;
    for (HtmlNode *child : children)
        parent->insertChild(++index, child);
    detach();
}

QList<HtmlNode *> HtmlNode::descendantsByTag(QStringView tag) const
{
    QList<HtmlNode *> found;
    auto *self = const_cast<HtmlNode *>(this);
    self->walk([&](HtmlNode &node) {
        if (&node != self && node.isElement(tag))
            found.append(&node);
        return HtmlWalk::Continue;
    });
    return found;
}

QString HtmlNode::textContent() const
{
    QString text;
    const_cast<HtmlNode *>(this)->walk([&](HtmlNode &node) {
        if (node.isText())
            text += node.m_text;
        return HtmlWalk::Continue;
    });
    return text;
}

bool HtmlNode::walk(const std::function<HtmlWalk(HtmlNode &)> &enter,
                    const std::function<void(HtmlNode &)> &leave)
{
    // Each frame: a node whose children are being visited and the index of the next child.
    struct Frame {
        HtmlNode *node;
        qsizetype next;
    };
    QList<Frame> stack;
    // Visits one node; false stops the walk.
    auto visit = [&](HtmlNode *node) {
        HtmlNode *parent = node->m_parent;
        const HtmlWalk step = enter(*node);
        if (step == HtmlWalk::Stop)
            return false;
        // next already points past the node, so one step back lands on its old index: the first
        // child after unwrap, the next sibling after detach. The starting node has no frame to
        // step back in. Inserting a sibling before a node that stays makes the walk visit that
        // node again.
        if (node != this && node->m_parent != parent) {
            // `enter` detached or unwrapped the node: go on with what took its place.
            --stack.last().next;
            return true;
        }
        // Containers that are empty or skipped get their leave call at once; childless texts and
        // comments get none.
        const bool container = node->m_kind == HtmlNodeKind::Element
                               || node->m_kind == HtmlNodeKind::Document;
        if (step == HtmlWalk::Continue && !node->m_children.isEmpty()) {
            stack.append({node, 0});
        } else if (leave && container) {
            leave(*node);
        }
        return true;
    };

    // A stop ends the walk immediately, without leave calls for the nodes still open.
    if (!visit(this))
        return false;
    while (!stack.isEmpty()) {
        Frame &top = stack.last();
        // The size is read afresh on each pass, as callbacks may change the child list.
        if (top.next >= top.node->m_children.size()) {
            HtmlNode *done = top.node;
            stack.removeLast();
            if (leave)
                leave(*done);
            continue;
        }
        // next is raised before the call, because visit may add a frame and move the list's
        // storage, after which top is no longer valid.
        if (!visit(top.node->m_children.at(top.next++)))
            return false;
    }
    return true;
}

} // namespace kit
