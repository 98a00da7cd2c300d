// Handing files to the user and to the system: a text file saved into Downloads (else
// Documents), and an HTML page written to a fresh temporary folder and opened with the
// default handler. Only the base name of a given file name is used; "", "." and ".." are
// refused.
#pragma once

#include <QCoroTask>
#include <QString>

// Writes `text` as UTF-8 into the hand-off folder, replacing a file of that name; returns
// the file's full path. Throws FileHandOffException.
QString remettreTexte(const QString &text, const QString &fileName);

// Writes the page, with a restrictive Content-Security-Policy put first, into a new
// "rezadazed_..." folder of the temporary folder and opens it. Throws FileHandOffException
// when the folder or the file cannot be made, or when no program opened it.
QCoro::Task<> ouvrirDocumentHtml(QString html, QString fileName);

// The hand-off folder, written for the user.
QString dossierDeRemiseAffichable();

// Downloads when the platform gives one that exists, else the Documents folder.
QString dossierDeRemise();

// The page as written to disk: a charset and the Content-Security-Policy first (after a
// leading doctype), so they apply before anything of the page itself.
QString withRestrictivePolicy(const QString &html);

// The base name of `fileName` ("/" and "\" both count as separators); throws
// FileHandOffException for "", "." and "..".
QString handOffFileName(const QString &fileName);
