// Addresses of the suite's web hub, opened in the external browser.
#pragma once

#include "kit/http/http_request.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

class HubLinks {
public:
    // Hub origin + path; the pairs form-encoded in the order given, no "?" without pairs.
    static QUrl uri(const QString &path, const kit::QueryParams &query = {});
    // Opens uri(path, query) in the browser; a launch error reaches the caller.
    static QCoro::Task<bool> ouvrir(QString path, kit::QueryParams query = {});

    static QCoro::Task<QString> gererGroupes();
    // Scope "files" searches the drive, any other scope the whole hub.
    static QCoro::Task<QString> rechercherDans(QString scope, QString q);
    // The search of rechercherDans, answering whether the browser took it.
    static QCoro::Task<bool> ouvrirRecherche(QString scope, QString q);
};
