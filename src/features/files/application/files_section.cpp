/*
 * Maps the section values to the texts the program needs, through two parallel switches, and lists
 * them in one constant order. Neither the switches nor the list derive from the enum, so a new
 * enumerator has to be entered by hand in all three places.
 */
#include "features/files/application/files_section.h"

const QList<FilesSection> &files_section::all()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold on to it.
    static const QList<FilesSection> sections{
        FilesSection::accueil,   FilesSection::mesFichiers,   FilesSection::partage,
        FilesSection::favoris,   FilesSection::bibliotheques, FilesSection::corbeille,
        FilesSection::personnes, FilesSection::reunions,      FilesSection::media,
    };
    return sections;
}

QString files_section::label(FilesSection section)
{
    switch (section) {
    case FilesSection::accueil:
        return QStringLiteral("Accueil");
    case FilesSection::mesFichiers:
        return QStringLiteral("Mes fichiers");
    case FilesSection::partage:
        return QStringLiteral("Partagé");
    case FilesSection::favoris:
        return QStringLiteral("Favoris");
    case FilesSection::bibliotheques:
        return QStringLiteral("Bibliothèques");
    case FilesSection::corbeille:
        return QStringLiteral("Corbeille");
    case FilesSection::personnes:
        return QStringLiteral("Personnes");
    case FilesSection::reunions:
        return QStringLiteral("Réunions");
    case FilesSection::media:
        return QStringLiteral("Média");
    }
    // Reached only by a value cast from outside the enumerators; the caller then gets a null
    // string.
    return QString();
}

// Plain ASCII, spelled like the enumerator: mesFichiers gives "mesFichiers" here and "Mes
// fichiers" from label.
QString files_section::name(FilesSection section)
{
    switch (section) {
    case FilesSection::accueil:
        return QStringLiteral("accueil");
    case FilesSection::mesFichiers:
        return QStringLiteral("mesFichiers");
    case FilesSection::partage:
        return QStringLiteral("partage");
    case FilesSection::favoris:
        return QStringLiteral("favoris");
    case FilesSection::bibliotheques:
        return QStringLiteral("bibliotheques");
    case FilesSection::corbeille:
        return QStringLiteral("corbeille");
    case FilesSection::personnes:
        return QStringLiteral("personnes");
    case FilesSection::reunions:
        return QStringLiteral("reunions");
    case FilesSection::media:
        return QStringLiteral("media");
    }
    return QString();
}
