/*
 * Builds the scrolling pane of section tiles and reports clicks through two callbacks given by the
 * owner. The tile method makes each section's button, wires its click and records it in tiles_;
 * restyle walks that list to highlight the one matching current_. A click does not move the
 * highlight by itself: the owner's callback is expected to call setCurrent. The tiles and the
 * browse-by header paint themselves, and the header's click folds the widget that holds the last
 * group of tiles.
 */
#include "features/files/presentation/files_sidebar.h"

#include "core/widgets/colour_fade.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/files/presentation/files_table_text.h"
#include "kit/icons.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One section entry: a 3 px bar, the icon and the label; selected entries sit on the highest
// container colour, which comes and goes over 200 ms.
class SectionTile : public QAbstractButton {
public:
    // The fade is created with the tile as its parent, so Qt's ownership deletes it with the tile.
    SectionTile(FilesSection section, QWidget *parent)
        : QAbstractButton(parent), section_(section), background_(new ColourFade(this))
    {
        setObjectName(QStringLiteral("filesSection_") + files_section::name(section));
        setCheckable(false);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(36);
        setAttribute(Qt::WA_Hover);
        setText(files_section::label(section));
        setAccessibleName(text());
    }

    void setSelected(bool selected)
    {
        selected_ = selected;
        // Only the background fades; the bar, icon colour and label weight switch at once, which
        // is why a repaint is also asked for here.
        background_->moveTo(backgroundFor(selected));
        update();
    }
    bool isSelected() const { return selected_; }

    QSize sizeHint() const override { return QSize(200, 36); }
    QSize minimumSizeHint() const override { return QSize(80, 36); }

protected:
    // Paints from back to front: fading background, hover or focus wash, selection bar, icon,
    // label. The order matters, since each layer may cover the one before.
    void paintEvent(QPaintEvent *) override
    {
        const ThemeRoles roles = ThemeRoles::of(palette());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // An unselected tile at rest has a fully transparent background, so there is nothing to
        // draw.
        if (background_->current().alpha() > 0) {
            p.setBrush(background_->current());
            p.drawRoundedRect(rect(), 4, 4);
        }
        // A selected tile already has this colour at full strength and gets no wash. Focus wins
        // over hover when both apply, so keyboard users see the stronger tint.
        if (!selected_ && (underMouse() || hasFocus())) {
            QColor ink = roles.surfaceContainerHighest;
            ink.setAlpha(hasFocus() ? 200 : 120);
            p.setBrush(ink);
            p.drawRoundedRect(rect(), 4, 4);
        }
        if (selected_)
            p.fillRect(QRect(0, (height() - 20) / 2, 3, 20), roles.primary);
        const QRect icon(3 + 11, (height() - 16) / 2, 16, 16);
        kit::Icons::icon(FilesSidebar::iconFor(section_), selected_ ? roles.primary : roles.onSurfaceVariant,
                         16)
            .paint(&p, icon);
        const QFont font = files_text::font(this->font(), 14, selected_ ? QFont::DemiBold : QFont::Normal);
        p.setFont(font);
        p.setPen(roles.onSurface);
        // QRect::right() is the last pixel inside the rectangle, hence the + 1. The icon covers 14
        // to 29, so the label starts at 42; in a tile 268 px wide it gets 268 - 29 - 13 - 4 = 222
        // px and ends 4 px before the edge.
        const QRect label(icon.right() + 1 + 12, 0, width() - icon.right() - 13 - 4, height());
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(text(), Qt::ElideRight, label.width()));
    }

    void changeEvent(QEvent *event) override
    {
        QAbstractButton::changeEvent(event);
        // A palette change gives the same selection a new colour, so the background jumps to it;
        // fading would blend from the old theme's colour.
        if (event->type() == QEvent::PaletteChange)
            background_->jumpTo(backgroundFor(selected_));
    }

private:
    QColor backgroundFor(bool selected) const
    {
        // The colour is read from the palette on each call and not stored, so a theme change is
        // picked up by asking again.
        return selected ? ThemeRoles::of(palette()).surfaceContainerHighest : QColor(Qt::transparent);
    }

    FilesSection section_;
    bool selected_ = false;
    ColourFade *background_;
};

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(files_text::font(parent->font(), 15, QFont::DemiBold));
    label->setContentsMargins(2, 0, 0, 0);
    label->setMinimumWidth(0);
    // With its width ignored, a long heading is cut off in a narrow pane and does not force the
    // content wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// The "Parcourir les fichiers par" heading: the whole row toggles the group.
class BrowseByHeader : public QAbstractButton {
public:
    explicit BrowseByHeader(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("filesBrowseByHeader"));
        setText(QStringLiteral("Parcourir les fichiers par"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setFont(files_text::font(font(), 15, QFont::DemiBold));
        // The font must be set first, since its height is measured here. The extra 14 px are the 4
        // px above and 10 px below that paintEvent takes off again, so a 20 px text gives a 34 px
        // row.
        setFixedHeight(QFontMetrics(font()).height() + 14);
    }
    // Both hints reuse the height fixed in the constructor, so the row has the same height in any
    // layout.
    QSize sizeHint() const override { return QSize(200, height()); }
    QSize minimumSizeHint() const override { return QSize(60, height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeRoles roles = ThemeRoles::of(palette());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) {
            QColor fill = roles.surfaceContainerHighest;
            fill.setAlpha(140);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(rect(), 4, 4);
        }
        const QRect content = rect().adjusted(2, 4, 0, -10);
        // The chevron is placed from the right edge and the label gets what is left, less 4 px. At
        // a width of 268 the chevron starts at 251 and the label has 251 - 2 - 4 = 245 px.
        const QRect chevron(content.right() - 16, content.center().y() - 8, 16, 16);
        kit::Icons::icon(QStringLiteral("expand_more"), roles.onSurfaceVariant, 16).paint(&p, chevron);
        p.setFont(font());
        p.setPen(roles.onSurface);
        const QRect label(content.left(), content.top(), chevron.left() - content.left() - 4,
                          content.height());
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font()).elidedText(text(), Qt::ElideRight, label.width()));
    }
};

} // namespace

FilesSidebar::FilesSidebar(FilesSection current, std::function<void(FilesSection)> onSection,
                           std::function<void()> onCreate, QWidget *parent)
    : QScrollArea(parent), current_(current), onSection_(std::move(onSection)), onCreate_(std::move(onCreate))
{
    setObjectName(QStringLiteral("filesSidebar"));
    setFrameShape(QFrame::NoFrame);
    // The content takes the width of the pane, and with no horizontal scroll bar anything wider
    // would be out of reach; the texts therefore elide, wrap or give up their width.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("filesSidebarContent"));
    content->setAutoFillBackground(true);
    content->setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(0);

    auto *create = new QPushButton(QStringLiteral("Créer ou charger"), content);
    create->setObjectName(QStringLiteral("filesCreateButton"));
    create->setProperty("variant", QStringLiteral("filled"));
    create->setFixedHeight(44);
    create->setFont(files_text::font(font(), 14, QFont::DemiBold));
    followTheme(create, [create](const ThemeRoles &roles) {
        create->setIcon(kit::Icons::icon(QStringLiteral("add"), roles.onPrimary, 16));
    });
    create->setIconSize(QSize(16, 16));
    create->setCursor(Qt::PointingHandCursor);
    // The radius is half the fixed height of 44, which makes the ends round; change the two
    // together. The selector relies on the object name set above.
    create->setStyleSheet(QStringLiteral("QPushButton#filesCreateButton { border-radius: 22px; }"));
    connect(create, &QPushButton::clicked, this, [this] {
        if (onCreate_)
            onCreate_();
    });
    column->addWidget(create);
    column->addSpacing(20);
    column->addWidget(heading(QStringLiteral("Mon espace"), content));
    column->addSpacing(10);
    for (FilesSection s : {FilesSection::accueil, FilesSection::mesFichiers, FilesSection::partage,
                           FilesSection::favoris, FilesSection::bibliotheques, FilesSection::corbeille}) {
        // The tile is first made as a child of the scroll area, because the content is not yet its
        // widget; adding it to the column moves it to the content.
        column->addWidget(tile(s));
        column->addSpacing(2);
    }
    column->addSpacing(18);
    auto *browseBy = new BrowseByHeader(content);
    connect(browseBy, &QAbstractButton::clicked, this, &FilesSidebar::toggleBrowseBy);
    column->addWidget(browseBy);
    browseGroup_ = new QWidget(content);
    auto *group = new QVBoxLayout(browseGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(0);
    for (FilesSection s : {FilesSection::personnes, FilesSection::reunions, FilesSection::media}) {
        auto *t = tile(s);
        // As children of the group widget these tiles are hidden and shown with it in one call.
        t->setParent(browseGroup_);
        group->addWidget(t);
        group->addSpacing(2);
    }
    column->addWidget(browseGroup_);
    column->addSpacing(20);
    column->addWidget(heading(QStringLiteral("Accès rapide"), content));
    column->addSpacing(10);
    auto *help = new QLabel(QStringLiteral(
                                "Lorsque vous ouvrez des fichiers à partir de bibliothèques partagées, ils "
                                "apparaissent dans cette liste Accès rapide."),
                            content);
    help->setObjectName(QStringLiteral("filesQuickAccessHelp"));
    help->setTextFormat(Qt::PlainText);
    help->setWordWrap(true);
    help->setFont(files_text::font(font(), 12));
    help->setContentsMargins(2, 4, 8, 0);
    followTheme(help, [help](const ThemeRoles &roles) {
        // Starts from the label's own palette and replaces one colour, so its other roles stay as
        // they are.
        QPalette muted = help->palette();
        muted.setColor(QPalette::WindowText, roles.onSurfaceVariant);
        help->setPalette(muted);
    });
    column->addWidget(help);
    // The stretch takes up spare height at the bottom, so the entries stay together at the top of
    // a tall pane.
    column->addStretch(1);
    setWidget(content);
    // Must come after all tiles are made, since it only reaches those already in tiles_.
    restyle();
}

QString FilesSidebar::iconFor(FilesSection section)
{
    // The switch has no default, so a compiler that warns about unhandled values will point out a
    // new section without an icon; the folder below serves values outside the enum.
    switch (section) {
    case FilesSection::accueil:
        return QStringLiteral("home");
    case FilesSection::mesFichiers:
        return QStringLiteral("folder");
    case FilesSection::partage:
        return QStringLiteral("people_outline");
    case FilesSection::favoris:
        return QStringLiteral("star_outline");
    case FilesSection::bibliotheques:
        return QStringLiteral("local_library");
    case FilesSection::corbeille:
        return QStringLiteral("delete_outline");
    case FilesSection::personnes:
        return QStringLiteral("person_outline");
    case FilesSection::reunions:
        return QStringLiteral("groups");
    case FilesSection::media:
        return QStringLiteral("photo_library");
    }
    return QStringLiteral("folder");
}

QWidget *FilesSidebar::tile(FilesSection section)
{
    auto *t = new SectionTile(section, widget() ? widget() : this);
    connect(t, &QAbstractButton::clicked, this, [this, section] {
        // Choosing the current section again reloads it: the callback always runs.
        if (onSection_)
            onSection_(section);
    });
    tiles_.append({section, t});
    return t;
}

// Only moves the highlight: it does not call onSection_, nor does it unfold the group when the
// section's tile is hidden in it.
void FilesSidebar::setCurrent(FilesSection section)
{
    current_ = section;
    restyle();
}

void FilesSidebar::toggleBrowseBy()
{
    // The flag starts true, matching a group that is visible when built; both change only here and
    // so stay in step.
    expanded_ = !expanded_;
    browseGroup_->setVisible(expanded_);
}

void FilesSidebar::restyle()
{
    // The cast down holds because tile() alone fills the list, and it adds nothing but SectionTile
    // objects. The const view keeps the loop from detaching the shared list.
    for (const auto &[section, button] : std::as_const(tiles_))
        static_cast<SectionTile *>(button)->setSelected(section == current_);
}
