#include "kit/safe_html/safe_text_document.h"

#include "kit/html/html_cleaner.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTextBlock>
#include <QTimer>

namespace kit {

namespace {

// Keeps nothing and gives nothing: remote images must not carry or set any cookie.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// Shown for every image that is refused or not there yet. Answering with a real image
// matters: on an empty answer the text layout would try the name as a local file.
QImage placeholderImage()
{
    static const QImage image = [] {
        QImage transparent(1, 1, QImage::Format_ARGB32_Premultiplied);
        transparent.fill(Qt::transparent);
        return transparent;
    }();
    return image;
}

QImage decodeImage(const QByteArray &bytes, const SafeTextDocument::Limits &limits)
{
    if (bytes.isEmpty() || bytes.size() > limits.maxImageBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // A few bytes can announce an enormous picture: refuse before decoding.
    if (!size.isValid() || qint64(size.width()) * size.height() > limits.maxImagePixels)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

// Marks a reply whose transfer this document cut short, so its end is read as a refusal.
constexpr const char *kCutProperty = "rzSafeDocumentCut";

} // namespace

SafeTextDocument::SafeTextDocument(QObject *parent) : SafeTextDocument(Limits(), parent) {}

SafeTextDocument::SafeTextDocument(const Limits &limits, QObject *parent)
    : QTextDocument(parent), limits_(limits)
{}

SafeTextDocument::~SafeTextDocument() = default;

void SafeTextDocument::setUntrustedHtml(const QString &html)
{
    setHtml(HtmlCleaner::clean(html));
}

void SafeTextDocument::setRemoteImagesAllowed(bool allowed)
{
    if (remoteAllowed_ == allowed)
        return;
    remoteAllowed_ = allowed;
    if (allowed)
        markContentsDirty(0, characterCount());
}

SafeTextDocument::Source SafeTextDocument::classify(const QUrl &url)
{
    if (!url.isValid())
        return Source::Refused;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"data")
        return Source::Data;
    if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
        return Source::Remote;
    return Source::Refused;
}

QImage SafeTextDocument::decodeDataImage(const QUrl &url, const Limits &limits)
{
    if (classify(url) != Source::Data)
        return {};
    // data:[<media type>][;base64],<payload>
    const QString spec = url.toString(QUrl::FullyEncoded).mid(5);
    const qsizetype comma = spec.indexOf(u',');
    if (comma < 0 || spec.size() - comma > limits.maxImageBytes * 4 / 3 + 8)
        return {};
    const QString header = spec.left(comma).toLower();
    if (!header.startsWith(QLatin1String("image/")))
        return {};
    QByteArray payload = QByteArray::fromPercentEncoding(spec.mid(comma + 1).toLatin1());
    if (header.endsWith(QLatin1String(";base64"))) {
        payload = payload.simplified().replace(' ', QByteArray());
        auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return {};
        payload = *decoded;
    }
    return decodeImage(payload, limits);
}

QVariant SafeTextDocument::loadResource(int type, const QUrl &name)
{
    // Style sheets (link, @import) and anything else by name: never loaded.
    if (type != QTextDocument::ImageResource)
        return QVariant(QString());
    switch (classify(name)) {
    case Source::Refused:
        return placeholderImage();
    case Source::Data: {
        const QImage image = decodeDataImage(name, limits_);
        if (image.isNull())
            return placeholderImage();
        addResource(QTextDocument::ImageResource, name, image);
        return image;
    }
    case Source::Remote:
        if (remoteAllowed_)
            fetch(name);
        return placeholderImage();
    }
    return placeholderImage();
}

bool SafeTextDocument::hasRemoteImages() const
{
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat() && classify(QUrl(format.toImageFormat().name())) == Source::Remote)
                return true;
        }
    }
    return false;
}

QNetworkAccessManager *SafeTextDocument::network()
{
    if (!network_) {
        network_ = new QNetworkAccessManager(this);
        network_->setCookieJar(new NoCookieJar(network_));
        network_->setAutoDeleteReplies(true);
        network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        // Nobody answers a challenge: the request fails without credentials.
        connect(network_, &QNetworkAccessManager::authenticationRequired, this,
                [](QNetworkReply *reply, auto *) { reply->abort(); });
        connect(network_, &QNetworkAccessManager::proxyAuthenticationRequired, this,
                [](const auto &, auto *) {});
    }
    return network_;
}

void SafeTextDocument::fetch(const QUrl &url)
{
    if (started_.contains(url) || started_.size() >= limits_.maxRemoteImages)
        return;
    started_.insert(url);
    requested_.append(url);
    QUrl target = url;
    target.setUserInfo(QString());
    QNetworkRequest request(target);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setMaximumRedirectsAllowed(3);
    request.setRawHeader("Accept", "image/*");
    QNetworkReply *reply = network()->get(request);
    ++pending_;
    const QPointer<QNetworkReply> guarded(reply);
    QTimer::singleShot(limits_.remoteTimeoutMs, reply, [guarded] {
        if (guarded && guarded->isRunning()) {
            guarded->setProperty(kCutProperty, true);
            guarded->abort();
        }
    });
    const qint64 cap = limits_.maxImageBytes;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap](qint64 received, qint64 total) {
        if (received > cap || total > cap) {
            reply->setProperty(kCutProperty, true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void SafeTextDocument::finish(QNetworkReply *reply)
{
    const QUrl url = reply->request().url();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool cut = reply->property(kCutProperty).toBool();
    if (!cut && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        const QImage image = decodeImage(reply->read(limits_.maxImageBytes + 1), limits_);
        if (!image.isNull()) {
            // Stored under the name the markup used, which may have carried user info.
            for (const QUrl &asked : std::as_const(requested_)) {
                QUrl bare = asked;
                bare.setUserInfo(QString());
                if (bare == url)
                    addResource(QTextDocument::ImageResource, asked, image);
            }
            markContentsDirty(0, characterCount());
            Q_EMIT remoteImageLoaded(url);
        }
    }
    if (--pending_ == 0)
        Q_EMIT remoteImagesSettled();
}

} // namespace kit
