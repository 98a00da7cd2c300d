/*
 * Builds a plain page from a title and name/value pairs, one label per pair, with object names
 * derived from the key.
 */
#include "app/pages/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &key, const QString &title,
                                 const QList<QPair<QString, QString>> &inputs, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(key);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 48, 24, 24);
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    QFont f = heading->font();
    // Relative to the default font: 10 points become 16.
    f.setPointSizeF(f.pointSizeF() * 1.6);
    heading->setFont(f);
    layout->addWidget(heading);
    for (const auto &input : inputs) {
        auto *line = new QLabel(input.first + QStringLiteral(": ") + input.second, this);
        // For the key "folder" and the input "id" the name is "folder-id", so input names must
        // differ to stay findable.
        line->setObjectName(key + QStringLiteral("-") + input.first);
        line->setTextFormat(Qt::PlainText);
        layout->addWidget(line);
    }
    layout->addStretch(1);
}
