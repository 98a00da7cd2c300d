#include "kit/safe_html/safe_text_document.h"

#include "kit/html/html_cleaner.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <cmath>
#include <memory>
#include <tuple>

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

// Stands for a remote image that could not be had: a small framed box, whatever size the
// markup declared, so a missing picture leaves no wide blank behind.
QImage unavailableImage()
{
    static const QImage image = [] {
        QImage box(16, 16, QImage::Format_ARGB32_Premultiplied);
        box.fill(Qt::transparent);
        QPainter painter(&box);
        painter.setPen(QColor(128, 128, 128, 160));
        painter.drawRect(box.rect().adjusted(0, 0, -1, -1));
        return box;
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
    if (!size.isValid() || qint64(size.width()) * size.height() > limits.maxImagePixels
        || size.width() > limits.maxImageSide || size.height() > limits.maxImageSide)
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
    HtmlCleaner::Limits cleaning;
    cleaning.maxDeclaredSize = limits_.maxDrawnSide;
    setHtml(HtmlCleaner::clean(html, cleaning));
    // Without a colour of ours, Qt gives links the application's link colour of this moment.
    shownLinkColour_ = linkColour_.isValid() ? linkColour_ : QGuiApplication::palette().color(QPalette::Link);
    // The cleaner brings the sizes it can read down; what the text engine made of the styles
    // is checked here, on the formats it will lay out.
    capDrawnSizes();
}

void SafeTextDocument::setLinkColour(const QColor &colour)
{
    if (colour == linkColour_)
        return;
    linkColour_ = colour;
    // The mail's own style for its links comes after this one and wins.
    setDefaultStyleSheet(colour.isValid() ? QStringLiteral("a { color: %1; }").arg(colour.name()) : QString());
    if (colour.isValid() && shownLinkColour_.isValid() && shownLinkColour_ != colour) {
        recolourLinks(shownLinkColour_, colour);
        shownLinkColour_ = colour;
    }
}

void SafeTextDocument::recolourLinks(const QColor &from, const QColor &to)
{
    // Only links still wearing the colour they were given; one the mail coloured keeps its own.
    QList<std::pair<int, int>> ranges;
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isAnchor() && format.foreground().style() == Qt::SolidPattern
                && format.foreground().color() == from)
                ranges.append({fragment.position(), fragment.position() + fragment.length()});
        }
    }
    if (ranges.isEmpty())
        return;
    QTextCharFormat colour;
    colour.setForeground(to);
    QTextCursor cursor(this);
    cursor.beginEditBlock();
    for (const auto &[start, end] : std::as_const(ranges)) {
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(colour);
    }
    cursor.endEditBlock();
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
        // A picture that cannot be had shows as the small box, as a remote one does.
        QImage image = decodeDataImage(name, limits_);
        if (image.isNull())
            image = unavailableImage();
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
    // Read as it comes, a little at a time, so the cap stops the transfer itself rather
    // than a count of what was already taken in.
    reply->setReadBufferSize(qMin<qint64>(cap + 1, 64 * 1024));
    auto body = std::make_shared<QByteArray>();
    const auto cut = [reply] {
        reply->setProperty(kCutProperty, true);
        reply->abort();
    };
    connect(reply, &QNetworkReply::downloadProgress, reply, [cut, cap](qint64, qint64 total) {
        if (total > cap)
            cut();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, body, cut, cap] {
        if (reply->property(kCutProperty).toBool())
            return;
        const QByteArray chunk = reply->read(cap + 1 - body->size());
        bytesRead_ += chunk.size();
        body->append(chunk);
        if (body->size() > cap)
            cut();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, cap] {
        if (!reply->property(kCutProperty).toBool() && body->size() <= cap) {
            const QByteArray rest = reply->read(cap + 1 - body->size());
            bytesRead_ += rest.size();
            body->append(rest);
        }
        finish(reply, *body);
    });
}

void SafeTextDocument::finish(QNetworkReply *reply, const QByteArray &bytes)
{
    const QUrl url = reply->request().url();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool cut = reply->property(kCutProperty).toBool();
    QImage image;
    if (!cut && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
        image = decodeImage(bytes, limits_);
    const bool loaded = !image.isNull();
    if (!loaded)
        image = unavailableImage();
    // Stored under the name the markup used, which may have carried user info.
    QSet<QString> names;
    for (const QUrl &asked : std::as_const(requested_)) {
        QUrl bare = asked;
        bare.setUserInfo(QString());
        if (bare == url) {
            addResource(QTextDocument::ImageResource, asked, image);
            names.insert(asked.toString());
        }
    }
    if (!loaded)
        fitImagesTo(names, image.size());
    else
        capDrawnSizes();
    markContentsDirty(0, characterCount());
    if (loaded)
        Q_EMIT remoteImageLoaded(url);
    if (--pending_ == 0)
        Q_EMIT remoteImagesSettled();
}

void SafeTextDocument::fitImagesTo(const QSet<QString> &names, QSize size)
{
    // Found first, changed after: a format change may merge fragments under the iterator.
    QList<std::pair<int, int>> spans;
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextImageFormat format = fragment.charFormat().toImageFormat();
            if (format.isValid() && names.contains(format.name()))
                spans.append({fragment.position(), fragment.length()});
        }
    }
    QTextCursor cursor(this);
    for (const auto &[position, length] : std::as_const(spans)) {
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        QTextImageFormat format = cursor.charFormat().toImageFormat();
        format.setWidth(size.width());
        format.setHeight(size.height());
        cursor.mergeCharFormat(format);
    }
}

QSize SafeTextDocument::naturalSize(const QString &name)
{
    const QUrl url(name);
    if (classify(url) == Source::Refused)
        return {};
    // A data: image is decoded here if the layout has not asked for it yet; a remote one is
    // known once it arrived (until then the answer is the placeholder, which says nothing).
    const QImage image = resource(QTextDocument::ImageResource, url).value<QImage>();
    if (image.isNull() || image.cacheKey() == placeholderImage().cacheKey())
        return {};
    return image.size();
}

void SafeTextDocument::capDrawnSizes()
{
    QList<std::tuple<int, int, QTextImageFormat>> changes;
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            if (!format.isValid())
                continue;
            // A picture is drawn at most so many times its own size (a 1 x 1 pixel asked to
            // cover the screen pushes the text around it out of sight), and never past the cap.
            const QSize natural = naturalSize(format.name());
            // A picture that could not be had is its small box, whatever it asked for.
            const bool box
                = natural == unavailableImage().size()
                  && resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>().cacheKey()
                         == unavailableImage().cacheKey();
            const double capWidth = box ? natural.width()
                                    : natural.isValid()
                                        ? qMin<double>(limits_.maxDrawnSide,
                                                       qMax(natural.width() * limits_.maxUpscale, kSmallSide))
                                        : limits_.maxDrawnSide;
            const double capHeight = box ? natural.height()
                                     : natural.isValid()
                                         ? qMin<double>(limits_.maxDrawnSide,
                                                        qMax(natural.height() * limits_.maxUpscale,
                                                             kSmallSide))
                                         : limits_.maxDrawnSide;
            const bool hasWidth = format.hasProperty(QTextFormat::ImageWidth);
            const bool hasHeight = format.hasProperty(QTextFormat::ImageHeight);
            const double width = hasWidth ? format.width() : 0;
            const double height = hasHeight ? format.height() : 0;
            // NaN and infinity fail every comparison: such a claim is dropped, as is a
            // negative one.
            const bool widthOk = !hasWidth || (width >= 0 && width <= capWidth);
            const bool heightOk = !hasHeight || (height >= 0 && height <= capHeight);
            if (widthOk && heightOk)
                continue;
            const bool widthUsable = hasWidth && width >= 0 && width < qInf();
            const bool heightUsable = hasHeight && height >= 0 && height < qInf();
            double factor = 1;
            if (widthUsable && width > capWidth)
                factor = qMin(factor, capWidth / width);
            if (heightUsable && height > capHeight)
                factor = qMin(factor, capHeight / height);
            if (widthUsable)
                format.setWidth(qMax(1.0, std::round(width * factor)));
            else
                format.clearProperty(QTextFormat::ImageWidth);
            if (heightUsable)
                format.setHeight(qMax(1.0, std::round(height * factor)));
            else
                format.clearProperty(QTextFormat::ImageHeight);
            changes.append({fragment.position(), fragment.length(), format});
        }
    }
    // Found first, changed after: a format change may merge fragments under the iterator.
    QTextCursor cursor(this);
    for (const auto &[position, length, format] : std::as_const(changes)) {
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
}

} // namespace kit
