// The sections of the files module, in sidebar order, with their French labels and the
// names their automation keys carry.
#pragma once

#include <QList>
#include <QString>

enum class FilesSection {
    accueil,
    mesFichiers,
    partage,
    favoris,
    bibliotheques,
    corbeille,
    personnes,
    reunions,
    media,
};

namespace files_section {

const QList<FilesSection> &all();
QString label(FilesSection section);
// The value's own name ("accueil", "mesFichiers", ...).
QString name(FilesSection section);

} // namespace files_section
