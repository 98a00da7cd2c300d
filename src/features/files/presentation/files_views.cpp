/*
 * Turns the state of the files module into a ready widget tree: a busy bar while loading, a
 * message with a retry button on error, and one view per section once loaded. files_views::build
 * makes that choice and hands over to the builders in the unnamed namespace, which share the same
 * padded column, labels and table. These views hold a snapshot: user actions leave through the
 * Actions callbacks, and apart from the tables' own models nothing here updates a built view when
 * the state changes. The home view differs, since it keeps its recent items and filters them
 * itself, with a filter bar that rearranges its children by width.
 */
#include "features/files/presentation/files_views.h"

#include "core/widgets/sideways_band.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/files/presentation/files_icons.h"
#include "features/files/presentation/files_item_table.h"
#include "features/files/presentation/files_media_grid.h"
#include "features/files/presentation/files_screen.h"
#include "features/files/presentation/files_sidebar.h"
#include "features/files/presentation/files_table_text.h"
#include "kit/clock.h"
#include "kit/icons.h"
#include "kit/safe_html/untrusted_text.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Stands in the size column for a folder, so that the cell is never blank.
const QString kDash = QStringLiteral("—");

// Goes through the kit clock rather than asking Qt for the time directly. Callers read it once
// before filling their rows, so all the short dates of a table are worked out against the same
// instant.
QDateTime now()
{
    return kit::Clock::current()->now();
}

QString sizeText(const DriveItem &item)
{
    // The size of a folder is not read at all; only a file's size is formatted.
    return item.isFolder() ? kDash : formatTaille(item.size);
}

QString sharingText(const DriveItem &item)
{
    return item.shared ? QStringLiteral("Partagé") : QStringLiteral("Privé");
}

// A secondary text, in the muted colour of the theme in force.
void mute(QWidget *widget)
{
    // The palette is copied from the widget at each theme change and only two roles are replaced,
    // so the other colours stay as they are. Both roles are set because a label draws with
    // WindowText while text-entry widgets use Text.
    followTheme(widget, [widget](const ThemeRoles &roles) {
        QPalette p = widget->palette();
        p.setColor(QPalette::WindowText, roles.onSurfaceVariant);
        p.setColor(QPalette::Text, roles.onSurfaceVariant);
        widget->setPalette(p);
    });
}

// An icon label tinted with a colour of the theme in force.
using RoleOf = QColor (*)(const ThemeRoles &);
// The role is a plain function pointer, so callers may pass a lambda only if it captures nothing.
// It is resolved inside the theme callback, not here: passing a ready colour instead would freeze
// the icon in the theme that was in force when it was built.
QLabel *iconLabel(const QString &glyph, RoleOf role, int size, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    followTheme(icon, [icon, glyph, role, size](const ThemeRoles &roles) {
        icon->setPixmap(kit::Icons::icon(glyph, role(roles), size).pixmap(size, size));
    });
    return icon;
}

// The parent must not be null, since the font is derived from it. The text may be a file name set
// by someone else, so bidirectional control characters are removed and the format is forced to
// plain text; with QLabel's automatic format, a name containing tags could be rendered as rich
// text.
QLabel *label(const QString &text, int pixelSize, int weight, QWidget *parent)
{
    auto *l = new QLabel(kit::withoutBidiControls(text), parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(files_text::font(parent->font(), pixelSize, weight));
    return l;
}

// A section heading: 20 px semi-bold, 16 px below.
QWidget *titreSection(const QString &text, QWidget *parent)
{
    auto *l = label(text, 20, QFont::DemiBold, parent);
    l->setObjectName(QStringLiteral("filesSectionTitle"));
    // The gap is part of the label because the padded column has a spacing of 0; no caller has to
    // add it.
    l->setContentsMargins(0, 0, 0, 16);
    return l;
}

// An empty-list message in the secondary colour, 24 px above and below.
QLabel *vide(const QString &text, QWidget *parent)
{
    auto *l = label(text, 14, QFont::Normal, parent);
    l->setObjectName(QStringLiteral("filesEmpty"));
    l->setWordWrap(true);
    l->setContentsMargins(0, 24, 0, 24);
    mute(l);
    return l;
}

// Returns the view and hands its layout back through `column`, to which the caller adds its rows.
// The bottom margin is 0 so that a table or grid can run down to the edge, and the spacing is 0 so
// that gaps come only from explicit margins and spacers.
QWidget *padded(QWidget *parent, QVBoxLayout **column)
{
    auto *view = new QWidget(parent);
    auto *c = new QVBoxLayout(view);
    c->setContentsMargins(24, 20, 24, 0);
    c->setSpacing(0);
    *column = c;
    return view;
}

// Takes ownership of `content`: setWidget moves it under the scroll area, whatever parent it was
// built with. The content follows the width of the viewport, so it only scrolls vertically.
QWidget *scrolling(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which turns the background filling of the content on. Set
    // earlier, it would be undone and the content would paint over the colour behind it.
    content->setAutoFillBackground(false);
    return area;
}

QWidget *progress(QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("filesLoading"));
    auto *c = new QVBoxLayout(view);
    auto *bar = new QProgressBar(view);
    // A range with equal ends puts the bar in Qt's busy mode, moving without a percentage, since
    // no progress value is known here.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(160, 4);
    c->addStretch(1);
    c->addWidget(bar, 0, Qt::AlignHCenter);
    c->addStretch(1);
    return view;
}

// An icon, the message and the retry button as one block, centred vertically by a stretch at each
// end. The message is chosen by errorText from the kind of the error alone; no detail of the error
// itself is shown.
QWidget *erreur(const AppError &error, const files_views::Actions &actions, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("filesError"));
    auto *c = new QVBoxLayout(view);
    c->addStretch(1);
    auto *icon = iconLabel(
        QStringLiteral("error_outline"), [](const ThemeRoles &roles) { return roles.error; }, 40, view);
    c->addWidget(icon, 0, Qt::AlignHCenter);
    c->addSpacing(12);
    auto *message = label(files_views::errorText(error), 14, QFont::Normal, view);
    message->setObjectName(QStringLiteral("filesErrorText"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    c->addWidget(message);
    c->addSpacing(16);
    auto *retry = new QPushButton(QStringLiteral("Réessayer"), view);
    retry->setObjectName(QStringLiteral("filesRetry"));
    retry->setProperty("variant", QStringLiteral("tonal"));
    retry->setCursor(Qt::PointingHandCursor);
    // The callback is copied into the connection, so it does not depend on `actions` outliving
    // this call. An unset callback leaves the button without effect.
    QObject::connect(retry, &QPushButton::clicked, view, [retry = actions.retry] {
        if (retry)
            retry();
    });
    c->addWidget(retry, 0, Qt::AlignHCenter);
    c->addStretch(1);
    return view;
}

// The view of a section that has only an explanation to show. It needs no data and no callbacks,
// only the section for its icon, title and text.
QWidget *sansMoteur(FilesSection section, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("filesNoService"));
    auto *outer = new QVBoxLayout(view);
    outer->addStretch(1);
    auto *box = new QWidget(view);
    box->setMaximumWidth(460);
    auto *c = new QVBoxLayout(box);
    c->setContentsMargins(16, 0, 16, 0);
    c->setSpacing(0);
    auto *icon = iconLabel(
        FilesSidebar::iconFor(section), [](const ThemeRoles &roles) { return roles.onSurfaceVariant; }, 32,
        box);
    icon->setAlignment(Qt::AlignCenter);
    c->addWidget(icon);
    c->addSpacing(12);
    auto *title = label(files_section::label(section), 16, QFont::DemiBold, box);
    title->setAlignment(Qt::AlignCenter);
    c->addWidget(title);
    c->addSpacing(8);
    // Every section other than the libraries gets the meetings text, which is right only because
    // build sends just these two here. A third section would need its own branch.
    const QString text = section == FilesSection::bibliotheques
                             ? QStringLiteral(
                                 "Les bibliothèques partagées n'ont pas encore de surface dans VelboFiles.")
                             : QStringLiteral(
                                 "Les réunions et leurs fichiers associés viendront avec le pont vers "
                                 "VelboMeet.");
    auto *explanation = label(text, 13, QFont::Normal, box);
    explanation->setObjectName(QStringLiteral("filesNoServiceText"));
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);
    mute(explanation);
    c->addWidget(explanation);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // The weight of 100 against 1 on each side gives the box nearly all the width until it reaches
    // its maximum of 460, after which the side stretches share the rest. In a row 1000 px wide,
    // the box takes 460 and about 270 remain on each side.
    row->addWidget(box, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    return view;
}

// Builds the model, fills it and only then wraps it in a table. Each row pairs the item with the
// texts of the columns after the name, so a row has one text fewer than there are headings, or two
// fewer when `restore` adds its column at the end. The order of the texts must follow that of the
// headings.
FilesTable *table(const QStringList &headings, bool restore, bool fill, QList<FilesTableRow> rows,
                  QWidget *parent)
{
    auto *model = new FilesTableModel(headings, restore);
    model->setRows(std::move(rows));
    auto *t = new FilesTable(model, fill, parent);
    t->setObjectName(QStringLiteral("filesTable"));
    return t;
}

// Shared by the user's own files and the favourites, which differ only in title and items. The
// title is added before the empty check, so it stays above the message when there is nothing to
// list.
QWidget *liste(const QString &title, const QList<DriveItem> &items, QWidget *parent)
{
    QVBoxLayout *c = nullptr;
    QWidget *view = padded(parent, &c);
    view->setObjectName(QStringLiteral("filesList"));
    c->addWidget(titreSection(title, view));
    if (items.isEmpty()) {
        c->addWidget(vide(QStringLiteral("Ce dossier est vide."), view));
        c->addStretch(1);
        return view;
    }
    QList<FilesTableRow> rows;
    rows.reserve(items.size());
    for (const DriveItem &item : items)
        rows.append({item, {FilesScreen::dateLongue(item.updatedAt), sizeText(item), sharingText(item)}});
    c->addWidget(table({QStringLiteral("Nom"), QStringLiteral("Modifié"), QStringLiteral("Taille du…"),
                        QStringLiteral("Partage")},
                       false, true, std::move(rows), view),
                 1);
    return view;
}

// Unlike the plain list, the empty trash shows its message without a heading. The last heading is
// an empty string because that column holds the restore control, for which the rows supply no
// text.
QWidget *corbeille(const QList<DriveItem> &items, const files_views::Actions &actions, QWidget *parent)
{
    QVBoxLayout *c = nullptr;
    QWidget *view = padded(parent, &c);
    view->setObjectName(QStringLiteral("filesTrash"));
    if (items.isEmpty()) {
        c->addWidget(vide(QStringLiteral("La corbeille est vide."), view));
        c->addStretch(1);
        return view;
    }
    c->addWidget(titreSection(QStringLiteral("Corbeille"), view));
    const QDateTime at = now();
    QList<FilesTableRow> rows;
    for (const DriveItem &item : items)
        rows.append({item, {FilesScreen::dateCourte(item.updatedAt, at), sizeText(item)}});
    FilesTable *t = table({QStringLiteral("Nom"), QStringLiteral("Supprimé"), QStringLiteral("Taille"),
                           QString()},
                          true, true, std::move(rows), view);
    // The signal carries only an id while the callback wants the whole item, so the row is looked
    // up in the model at the moment of the click. The search ends at the first match, so one
    // request calls restore at most once; an id that is no longer in the model does nothing.
    QObject::connect(t, &FilesTable::restoreRequested, view,
                     [t, restore = actions.restore](const QString &id) {
                         if (!restore)
                             return;
                         for (const FilesTableRow &row : t->tableModel()->rows())
                             if (row.item.id == id) {
                                 restore(row.item);
                                 return;
                             }
                     });
    c->addWidget(t, 1);
    return view;
}

// A tab of the sharing view: its text above a 44 x 3 bar, in the primary colour when
// selected.
class SharingTab : public QAbstractButton {
public:
    // The selection is fixed at construction and decides the weight of the font. Switching tabs
    // therefore needs new tabs, built from the new state.
    SharingTab(const QString &text, const QString &key, bool selected, QWidget *parent)
        : QAbstractButton(parent), selected_(selected)
    {
        setObjectName(key);
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(files_text::font(font(), 17, selected ? QFont::DemiBold : QFont::Normal));
    }
    QSize sizeHint() const override
    {
        // Measured in semi-bold even when the tab is drawn in normal weight, so that its width
        // stays the same whether or not it is selected and its neighbour does not shift. The width
        // is at least 44 to hold the bar. The height is the text, a 6 px gap, the 3 px bar and 4
        // px below: text 22 px high gives 35.
        const QFontMetrics m(files_text::font(font(), 17, QFont::DemiBold));
        return QSize(std::max(44, m.horizontalAdvance(text()) + 4), m.height() + 6 + 3 + 4);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeRoles roles = ThemeRoles::of(palette());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics m(font());
        p.setFont(font());
        p.setPen(roles.onSurface);
        p.drawText(QRect(0, 0, width(), m.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        // The bar also marks keyboard focus: on a focused tab that is not selected it is drawn at
        // an alpha of 90 out of 255, so the two can be told apart. Its top, 6 px under the text,
        // must agree with the height reserved in sizeHint.
        if (selected_ || hasFocus()) {
            QColor bar = roles.primary;
            if (!selected_)
                bar.setAlpha(90);
            p.setPen(Qt::NoPen);
            p.setBrush(bar);
            p.drawRoundedRect(QRectF(0, m.height() + 6, 44, 3), 2, 2);
        }
    }

private:
    bool selected_;
};

// The tabs are laid out before the empty check, so the other direction of sharing stays reachable
// when the current one has no entries. Both directions read the same list, state.shared; only the
// selected tab and the empty message depend on sharedByMe.
QWidget *partage(const FilesLoaded &state, const files_views::Actions &actions, QWidget *parent)
{
    QVBoxLayout *c = nullptr;
    QWidget *view = padded(parent, &c);
    view->setObjectName(QStringLiteral("filesSharing"));
    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(24);
    auto *withYou = new SharingTab(QStringLiteral("Avec vous"), QStringLiteral("filesTabWithYou"),
                                   !state.sharedByMe, view);
    auto *byYou = new SharingTab(QStringLiteral("Par vous"), QStringLiteral("filesTabByYou"),
                                 state.sharedByMe, view);
    // Holds copies of the callback and of the direction this view was built for, so the lambda
    // stays valid after this function returns.
    const auto choose = [set = actions.setSharedByMe, current = state.sharedByMe](bool byMe) {
        // The selected tab does nothing.
        if (set && byMe != current)
            set(byMe);
    };
    QObject::connect(withYou, &QAbstractButton::clicked, view, [choose] { choose(false); });
    QObject::connect(byYou, &QAbstractButton::clicked, view, [choose] { choose(true); });
    tabs->addWidget(withYou);
    tabs->addWidget(byYou);
    tabs->addStretch(1);
    c->addLayout(tabs);
    c->addSpacing(16);
    if (state.shared.isEmpty()) {
        c->addWidget(vide(state.sharedByMe ? QStringLiteral("Vous n'avez encore rien partagé.")
                                           : QStringLiteral("Rien n'a encore été partagé avec vous."),
                          view));
        c->addStretch(1);
        return view;
    }
    const QDateTime at = now();
    QList<FilesTableRow> rows;
    // The date shown is that of the sharing, not the item's last change as in the plain list.
    for (const SharedItem &entry : state.shared)
        rows.append({entry.item, {FilesScreen::dateCourte(entry.sharedAt, at), sizeText(entry.item)}});
    c->addWidget(table({QStringLiteral("Nom"), QStringLiteral("Date de partage"), QStringLiteral("Taille")},
                       false, true, std::move(rows), view),
                 1);
    return view;
}

// Chips that wrap onto as many lines as they need, 8 px apart both ways.
class ChipWrap : public QWidget {
public:
    // Without the height-for-width flag, the surrounding layout would give the widget a height
    // that ignores how many lines the chips take at its actual width.
    explicit ChipWrap(QWidget *parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Only takes the chip in; positions are given by resizeEvent. Chips are therefore to be added
    // before the widget gets its size, as personnes does.
    void add(QWidget *chip)
    {
        chip->setParent(this);
        chips_.append(chip);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return QSize(300, heightForWidth(300)); }
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(width() > 0 ? width() : 300)); }

protected:
    void resizeEvent(QResizeEvent *) override { place(width(), true); }

private:
    // One pass serves both measuring and placing, so the announced height cannot differ from the
    // real layout; `apply` alone decides whether chips move. With a width of 300 and chips 120,
    // 100 and 90 wide, all 28 high, the first two sit at x 0 and 128. The third would end at 326,
    // so it starts a new line at y 36, and the result is 64. Without chips the result is 0.
    int place(int width, bool apply) const
    {
        int x = 0;
        int y = 0;
        int line = 0;
        for (QWidget *chip : chips_) {
            const QSize hint = chip->sizeHint();
            // A chip wider than the whole line is narrowed to it and elides its name when
            // painting.
            const int w = std::min(hint.width(), std::max(0, width));
            // The test on x keeps the first chip of a line from wrapping, which would leave an
            // empty line above it.
            if (x > 0 && x + w > width) {
                x = 0;
                y += line + 8;
                line = 0;
            }
            if (apply)
                chip->setGeometry(x, y, w, hint.height());
            x += w + 8;
            line = std::max(line, hint.height());
        }
        return y + line;
    }

    QList<QWidget *> chips_;
};

// A compact chip: the item's icon and its name.
class ItemChip : public QWidget {
public:
    ItemChip(const DriveItem &item, QWidget *parent)
        : QWidget(parent), item_(item), name_(item.name.oneLine())
    {
        setObjectName(QStringLiteral("filesPersonChip_") + item.id);
        setFont(files_text::font(font(), 13));
        setToolTip(name_);
        setAccessibleName(name_);
    }
    QSize sizeHint() const override
    {
        // From left to right: 8 px margin, 16 px icon, 6 px gap, the name, 10 px margin.
        // paintEvent repeats these offsets, so the two must change together.
        return QSize(8 + 16 + 6 + QFontMetrics(font()).horizontalAdvance(name_) + 10,
                     QFontMetrics(font()).height() + 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeRoles roles = ThemeRoles::of(palette());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(roles.outlineVariant);
        p.setBrush(Qt::NoBrush);
        // The half-pixel inset centres the 1 px outline on the pixels, which keeps it sharp and
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        kit::Icons::icon(files_icons::forItem(item_), roles.primary, 16)
            .paint(&p, QRect(8, (height() - 16) / 2, 16, 16));
        p.setFont(font());
        p.setPen(roles.onSurface);
        // The text starts at 30, the sum of 8, 16 and 6, and stops 8 px before the right edge. At
        // the hinted size there are 2 px to spare: a name 100 px wide gives a chip of 140 and a
        // text area of 102, so it is elided only once ChipWrap has narrowed the chip.
        const QRect text(30, 0, width() - 30 - 8, height());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   kit::elidedRowText(QFontMetrics(font()), name_, text.width()));
    }

private:
    DriveItem item_;
    QString name_; // as shown
};

// The round avatar of a group: the people section's icon on the highest container colour.
class PersonAvatar : public QWidget {
public:
    explicit PersonAvatar(QWidget *parent) : QWidget(parent) { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeRoles roles = ThemeRoles::of(palette());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(roles.surfaceContainerHighest);
        p.drawEllipse(rect());
        // The 12 px offset centres the 16 px icon in the fixed 40 px circle; it has to change if
        // either size does.
        kit::Icons::icon(QStringLiteral("person_outline"), roles.onSurfaceVariant, 16)
            .paint(&p, QRect(12, 12, 16, 16));
    }
};

// The entries are cut to the limit before they are grouped, so the limit counts shared items, not
// people. Each group becomes a row of avatar and chips; the sharer's id goes only into the object
// name of the row and is not displayed.
QWidget *personnes(const QList<SharedItem> &shared, QWidget *parent)
{
    // A row of widgets per sharer: no more entries than the view asked the server for.
    const auto groups = files_views::peopleGroups(shared.mid(0, FilesCubit::kPeopleLimit));
    if (groups.isEmpty()) {
        QVBoxLayout *c = nullptr;
        QWidget *view = padded(parent, &c);
        view->setObjectName(QStringLiteral("filesPeople"));
        c->addWidget(vide(QStringLiteral("Personne n'a encore partagé de fichier avec vous."), view));
        c->addStretch(1);
        return view;
    }
    QVBoxLayout *c = nullptr;
    QWidget *content = padded(parent, &c);
    c->addWidget(titreSection(QStringLiteral("Personnes"), content));
    for (const auto &[who, entries] : groups) {
        auto *row = new QWidget(content);
        row->setObjectName(QStringLiteral("filesPeopleGroup_") + who);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 12);
        line->setSpacing(16);
        line->addWidget(new PersonAvatar(row), 0, Qt::AlignTop);
        auto *wrap = new ChipWrap(row);
        // At most six items are shown per person, the first ones in the order of the list; further
        // ones are left out without a mark.
        for (int i = 0; i < entries.size() && i < 6; ++i)
            wrap->add(new ItemChip(entries.at(i).item, wrap));
        line->addWidget(wrap, 1);
        c->addWidget(row);
    }
    c->addStretch(1);
    // The content was created under `parent` but now belongs to the scroll area, which is the
    // widget to return. It gets the same object name as the empty view, so the section is found
    // under one name in both cases.
    QWidget *view = scrolling(content, parent);
    view->setObjectName(QStringLiteral("filesPeople"));
    return view;
}

QWidget *media(const QList<DriveItem> &items, QWidget *parent)
{
    QVBoxLayout *c = nullptr;
    QWidget *view = padded(parent, &c);
    view->setObjectName(QStringLiteral("filesMedia"));
    if (items.isEmpty()) {
        c->addWidget(vide(QStringLiteral("Aucune image ni vidéo parmi vos fichiers récents."), view));
        c->addStretch(1);
        return view;
    }
    c->addWidget(titreSection(QStringLiteral("Média"), view));
    auto *grid = new FilesMediaGrid(view);
    // The grid gets no more than the first kMediaLimit items; a shorter list passes through whole.
    grid->setItems(items.mid(0, FilesCubit::kMediaLimit));
    c->addWidget(grid, 1);
    return view;
}

// The frame of a shared item's card: its border drawn in the theme's colour at each paint.
class SharedCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(ThemeRoles::of(palette()).outlineVariant);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

// A card of an item shared with the user.
QWidget *cartePartage(const SharedItem &entry, const QDateTime &at, QWidget *parent)
{
    auto *card = new SharedCard(parent);
    card->setObjectName(QStringLiteral("filesSharedCard_") + entry.item.id);
    card->setFixedWidth(300);
    auto *c = new QVBoxLayout(card);
    c->setContentsMargins(16, 16, 16, 16);
    c->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *icon = iconLabel(
        files_icons::forItem(entry.item), [](const ThemeRoles &roles) { return roles.primary; }, 16, card);
    top->addWidget(icon);
    auto *name = label(entry.item.name.oneLine(), 14, QFont::DemiBold, card);
    // With the horizontal policy ignored, the text of the label makes no claim on the width of the
    // card, and the label takes what the icon leaves.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The order matters: the tooltip is read from the label while it still holds the full name,
    // before the next step replaces it with the shortened one.
    name->setToolTip(name->text());
    // The room for the name is the card's 300 px less two margins of 16 and the 24 px of icon and
    // gap, so 244. It is computed here because the layout has not run yet, and it holds only while
    // the card's width stays fixed.
    name->setText(entry.item.name.rowText(QFontMetrics(name->font()), 300 - 32 - 24));
    top->addWidget(name, 1);
    c->addLayout(top);
    // A frame without a shape draws nothing; it acts as a 20 px gap between the name and the
    // sharing line.
    auto *divider = new QFrame(card);
    divider->setFixedHeight(20);
    divider->setFrameShape(QFrame::NoFrame);
    c->addWidget(divider);
    auto *line = label(files_views::sharedCardLine(entry, at), 13, QFont::Normal, card);
    line->setObjectName(QStringLiteral("filesSharedCardLine"));
    mute(line);
    c->addWidget(line);
    c->addStretch(1);
    return card;
}

} // namespace

QString files_views::errorText(const AppError &error)
{
    // Only a network failure and an expired session have a text that tells the user what to do.
    // Every other kind falls to the general message, including kinds added later.
    switch (error.kind()) {
    case AppErrorKind::network:
        return QStringLiteral("Connexion impossible. Vérifiez votre réseau.");
    case AppErrorKind::unauthorized:
        return QStringLiteral("Session expirée. Reconnectez-vous.");
    default:
        return QStringLiteral("Impossible de charger vos fichiers.");
    }
}

QString files_views::sharedCardLine(const SharedItem &entry, const QDateTime &at)
{
    // Without a sharer's id the date is left out as well, even if sharedAt is set.
    if (!entry.sharedByUserId)
        return QStringLiteral("Partagé avec vous");
    return QStringLiteral("Partagé avec vous ") + FilesScreen::dateCourte(entry.sharedAt, at);
}

// Groups appear in the order in which their sharer first occurs, and entries keep their order
// within a group: items 1, 2 and 3 shared by a, b and a give a with 1 and 3, then b with 2.
// Entries without a sharer's id are gathered in one group. The search is linear for each entry,
// which suits the short list personnes passes in.
QList<QPair<QString, QList<SharedItem>>> files_views::peopleGroups(const QList<SharedItem> &shared)
{
    QList<QPair<QString, QList<SharedItem>>> groups;
    for (const SharedItem &entry : shared) {
        const QString who = entry.sharedByUserId.value_or(QStringLiteral("inconnu"));
        auto it = std::find_if(groups.begin(), groups.end(), [&who](const auto &g) { return g.first == who; });
        if (it == groups.end())
            groups.append({who, {entry}});
        else
            it->second.append(entry);
    }
    return groups;
}

// Builds a new widget under `parent` at each call and never returns null. Loading and error are
// ruled out first, so what remains is read as the loaded state. The switch has no default, which
// lets the compiler warn when a new section has no view.
QWidget *files_views::build(const FilesState &state, const Actions &actions, QWidget *parent)
{
    if (std::holds_alternative<FilesLoading>(state))
        return progress(parent);
    if (const auto *failed = std::get_if<FilesError>(&state))
        return erreur(failed->error, actions, parent);
    const FilesLoaded &loaded = std::get<FilesLoaded>(state);
    switch (loaded.section) {
    case FilesSection::bibliotheques:
    case FilesSection::reunions:
        return sansMoteur(loaded.section, parent);
    case FilesSection::accueil:
        return new FilesHomeView(loaded, parent);
    case FilesSection::partage:
        return partage(loaded, actions, parent);
    case FilesSection::personnes:
        return personnes(loaded.shared, parent);
    case FilesSection::media:
        return media(loaded.items, parent);
    case FilesSection::corbeille:
        return corbeille(loaded.items, actions, parent);
    case FilesSection::mesFichiers:
    case FilesSection::favoris:
        return liste(files_section::label(loaded.section), loaded.items, parent);
    }
    // Reached only when the section matches no case above; the busy view stands in so that the
    // caller still gets a widget.
    return progress(parent);
}

// The home view.

bool FilesHomeView::passes(const DriveItem &item, const QString &family, const QString &nameFilter)
{
    // Both filters must let the item through. "Tout" accepts any family, while another name has to
    // equal the item's family exactly, so the chip texts and the family names must stay the same.
    if (family != QLatin1String("Tout") && family != item.family())
        return false;
    // The name filter is expected as filterByName prepares it, trimmed and in lower case; an empty
    // one accepts everything.
    return nameFilter.isEmpty() || item.nameContains(nameFilter);
}

// The home shows no more entries than it asked the server for: a widget per card, and a table
// as tall as its rows, would be built for whatever a server sends beyond.
FilesHomeView::FilesHomeView(const FilesLoaded &state, QWidget *parent)
    : QWidget(parent), recent_(state.recent.mid(0, FilesCubit::kHomeRecentLimit))
{
    // Builds the page from top to bottom inside `content`, which ends up in a vertical scroll area
    // filling this widget. The first refilter comes last because it uses the table and the empty
    // message, which must exist by then.
    setObjectName(QStringLiteral("filesHome"));
    QVBoxLayout *c = nullptr;
    QWidget *content = padded(this, &c);
    content->setObjectName(QStringLiteral("filesHomeContent"));
    c->addWidget(titreSection(QStringLiteral("Pour vous"), content));
    if (state.shared.isEmpty()) {
        c->addWidget(vide(QStringLiteral("Rien n'a encore été partagé avec vous."), content));
    } else {
        auto *cards = new QWidget(content);
        auto *row = new QHBoxLayout(cards);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        const QDateTime at = now();
        // The sharing dates of all cards are compared with one instant, read just before the loop.
        // The stretch added after it keeps a few cards at the left instead of spreading them.
        for (const SharedItem &entry : state.shared.mid(0, FilesCubit::kHomeSharedLimit))
            row->addWidget(cartePartage(entry, at, cards));
        row->addStretch(1);
        // The row scrolls sideways by its edge arrows, a sideways wheel turn or the focus; no
        // scroll bar takes a slice of its height.
        auto *strip = new SidewaysBand(cards, content, QStringLiteral("filesSharedCards"));
        strip->setObjectName(QStringLiteral("filesSharedCards"));
        strip->setUprightWheelScrolls(false);
        strip->setFixedHeight(168);
        cards->setAutoFillBackground(false);
        c->addWidget(strip);
    }
    c->addSpacing(28);
    // The family name serves as the chip's text, as part of its object name and as the key of the
    // filter. chooseFamily finds the chip to check by comparing its text, so translating or
    // decorating the text alone would break the selection.
    for (const QString &family : kFamilies) {
        auto *chip = new QPushButton(family, content);
        chip->setObjectName(QStringLiteral("filesFilter_") + family);
        chip->setCheckable(true);
        chip->setChecked(family == family_);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setFixedHeight(32);
        chip->setFont(files_text::font(font(), 13));
        // A family without a glyph gives a chip with text only; the same test is repeated in the
        // theme callback, so no icon is requested for an empty name.
        const QString glyph = files_icons::forFamily(family == QLatin1String("Tout") ? QString() : family);
        if (!glyph.isEmpty())
            chip->setIconSize(QSize(16, 16));
        followTheme(chip, [chip, glyph](const ThemeRoles &roles) {
            // The colours are written into the style sheet as text, so the whole sheet is rebuilt
            // whenever the theme changes. The content height of 30 plus a 1 px border above and
            // below matches the fixed height of 32, and the radius of 16 is half of it, which
            // rounds the ends fully.
            chip->setStyleSheet(
                QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 16px; padding: 0px 12px; "
                               "margin: 0px; "
                               "min-height: 30px; max-height: 30px; "
                               "background: transparent; color: %2; }"
                               "QPushButton:checked { background: %3; color: %4; border-color: %3; }"
                               "QPushButton:focus { border: 2px solid %5; }")
                    .arg(roles.outline.name(), roles.onSurface.name(), roles.secondaryContainer.name(),
                         roles.onSecondaryContainer.name(), roles.primary.name()));
            if (!glyph.isEmpty())
                chip->setIcon(kit::Icons::icon(glyph, roles.onSurfaceVariant, 16));
        });
        // The family is captured by value because the loop's reference does not outlast the loop.
        connect(chip, &QPushButton::clicked, this, [this, family] { chooseFamily(family); });
        chips_.append(chip);
    }
    // The bar takes the chips over as children, while chips_ keeps plain pointers to them for
    // chooseFamily. Both belong to this widget's tree.
    auto *bar = new FilesFilterBar(chips_, content);
    connect(bar->nameField(), &QLineEdit::textChanged, this, &FilesHomeView::filterByName);
    c->addWidget(bar);
    c->addSpacing(12);
    auto *model = new FilesTableModel({QStringLiteral("Nom"), QStringLiteral("Ouvert"),
                                       QStringLiteral("Taille"), QStringLiteral("Partage")},
                                      false);
    // Created without filling, unlike the tables of the other sections: it is as tall as its rows
    // and the page around it scrolls.
    table_ = new FilesTable(model, false, content);
    table_->setObjectName(QStringLiteral("filesTable"));
    c->addWidget(table_);
    // Starts without text; refilter supplies the message that fits the reason for the empty list.
    empty_ = vide(QString(), content);
    c->addWidget(empty_);
    c->addSpacing(24);
    c->addStretch(1);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scrolling(content, this));
    refilter();
}

void FilesHomeView::chooseFamily(const QString &family)
{
    family_ = family;
    // Clicking a checkable button toggles it before clicked is emitted, so a click on the chosen
    // chip would leave none checked. Setting every chip here restores exactly the chosen one.
    // setChecked does not emit clicked, so this cannot call itself again.
    for (QAbstractButton *chip : std::as_const(chips_))
        chip->setChecked(chip->text() == family_);
    refilter();
}

void FilesHomeView::filterByName(const QString &text)
{
    // Runs at every change of the field: "  Budget " becomes "budget", and text made only of
    // spaces becomes an empty filter that lets all names through.
    nameFilter_ = text.trimmed().toLower();
    refilter();
}

// Starts again from the full recent_ list each time, so loosening a filter brings items back
// without a new request. It replaces the model's rows and shows either the table or the message,
// never both.
void FilesHomeView::refilter()
{
    const QDateTime at = now();
    QList<FilesTableRow> rows;
    for (const DriveItem &item : std::as_const(recent_))
        if (passes(item, family_, nameFilter_))
            rows.append({item,
                         {FilesScreen::dateCourte(item.updatedAt ? item.updatedAt : item.createdAt, at),
                          sizeText(item), sharingText(item)}});
    const bool any = !rows.isEmpty();
    table_->tableModel()->setRows(std::move(rows));
    table_->setVisible(any);
    // Two reasons for an empty table get two texts: no recent item at all, or none that passes the
    // filters. The text is set even when the message is about to be hidden.
    empty_->setText(recent_.isEmpty() ? QStringLiteral("Aucun fichier ouvert récemment.")
                                      : QStringLiteral("Aucun fichier ne correspond à ce filtre."));
    empty_->setVisible(!any);
}

// The filter bar.

FilesFilterBar::FilesFilterBar(QList<QAbstractButton *> chips, QWidget *parent) : QWidget(parent)
{
    // Creates the title, the chip band and the name field once; arrange then only moves these
    // three between layouts. The chips come from the caller, which also connects the field through
    // nameField.
    setObjectName(QStringLiteral("filesFilterBar"));
    title_ = label(QStringLiteral("Récent"), 20, QFont::DemiBold, this);
    auto *chipContent = new QWidget(this);
    auto *chipLine = new QHBoxLayout(chipContent);
    chipLine->setContentsMargins(0, 0, 0, 0);
    chipLine->setSpacing(8);
    for (QAbstractButton *chip : chips) {
        // The chips were created under the page content and move into the band here, so they are
        // now destroyed with the bar.
        chip->setParent(chipContent);
        chipLine->addWidget(chip);
    }
    chipLine->addStretch(1);
    // Leaves 2 px above and below chips that are 32 px high. The band is fixed to the same height,
    // so nothing is cut off.
    chipContent->setFixedHeight(36);
    // Chips beyond the room beside the name filter are reached by the band's edge arrows, a
    // sideways wheel turn or the focus, like the shared cards above.
    auto *strip = new SidewaysBand(chipContent, this, QStringLiteral("filesFilterChips"));
    strip->setObjectName(QStringLiteral("filesFilterChips"));
    strip->setUprightWheelScrolls(false);
    strip->setFixedHeight(36);
    chipContent->setAutoFillBackground(false);
    // resizeEvent casts this pointer back to SidewaysBand without a check, so no other kind of
    // widget may be stored in it.
    chipRow_ = strip;
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("filesNameFilter"));
    field_->setPlaceholderText(QStringLiteral("Filtrer par nom ou par personne"));
    field_->setFixedHeight(34);
    field_->setFont(files_text::font(font(), 13));
    field_->setClearButtonEnabled(false);
    // The pointer is copied into the capture, so the callback depends on the field alone and not
    // on the bar.
    followTheme(field_, [field = field_](const ThemeRoles &roles) {
        field->setStyleSheet(QStringLiteral("QLineEdit#filesNameFilter { background: %1; border: none; "
                                            "border-radius: 4px; padding: 0 10px; }")
                                 .arg(roles.surfaceContainerHighest.name()));
    });
    // Gives the children a layout before the first resize, when the width is not yet known;
    // resizeEvent then switches to two or more lines if needed.
    arrange(true);
}

void FilesFilterBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Side by side only while every chip fits beside the title and the name filter; else the
    // chips take a line of their own, where the last one is not left half under an arrow.
    const int chips = static_cast<SidewaysBand *>(chipRow_)->content()->sizeHint().width();
    // The sum repeats the fixed parts of the wide layout in arrange: 20 after the title, 12 before
    // the field, 260 for the field. With a title of 70 and chips of 520, the bar needs 882 px, and
    // the general threshold must be met as well. A change to one of these numbers has to be made
    // in both places.
    const int beside = title_->sizeHint().width() + 20 + chips + 12 + 260;
    arrange(width() >= FilesHomeView::kWideFilterFrom && width() >= beside);
}

void FilesFilterBar::arrange(bool wide)
{
    // Most resizes keep the same arrangement and stop here, without rebuilding the layout.
    // arranged_ lets the very first call through, whatever wide_ holds at that point.
    if (arranged_ && wide == wide_)
        return;
    arranged_ = true;
    wide_ = wide;
    // A widget accepts a new layout only once the old one is gone. Deleting a layout does not
    // delete the widgets in it, since they are children of the bar, so the same three are placed
    // again below. On the first call there is none, and deleting null does nothing.
    delete layout();
    if (wide) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(title_);
        row->addSpacing(20);
        row->addWidget(chipRow_, 1);
        row->addSpacing(12);
        field_->setFixedWidth(260);
        row->addWidget(field_);
    } else {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(title_);
        column->addSpacing(10);
        column->addWidget(chipRow_);
        column->addSpacing(10);
        // setFixedWidth in the wide layout sets both the minimum and the maximum to 260. Both have
        // to be released here, or the field would stay 260 px wide on its own line.
        field_->setMinimumWidth(0);
        field_->setMaximumWidth(QWIDGETSIZE_MAX);
        column->addWidget(field_);
    }
}
