/*
 * A panel that stacks a fallback picture and a text browser over the same rectangle and shows one
 * of them. A timer fires first after 100 ms, then every 4 s. Each tick starts a TCP probe of the
 * page's host. If the previous probe connected and no page is shown yet, the tick also fetches the
 * page over HTTP. A good reply is decoded, set as rich text with its images fetched one by one,
 * and replaces the picture; a failed reply brings the picture back. Clicked links go to the
 * desktop's handler.
 */
#include "ui/CAdsDialog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTimer>

Q_LOGGING_CATEGORY(lcAds, "quillfold.ads")

namespace {
// The first tick only starts a probe, so a host that answers at once gets its page loaded at about
// 4.1 s (100 ms plus 4000 ms).
constexpr int kFirstTick = 100;
constexpr int kTickInterval = 4000;
}

CAdsDialog::CAdsDialog(QWidget *parent)
    : QWidget(parent), browser(new QTextBrowser(this)), picture(new QLabel(this)), timer(new QTimer(this)),
      network(new QNetworkAccessManager(this)), pageAddress(PageAddress())
{
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);

    // The picture shows from the start; the browser stays hidden until a page has loaded.
    picture->setPixmap(QPixmap(":/skin/adsfallback.png"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setAutoFillBackground(true);

    // No border and no scroll bars inside the panel; the wheel still scrolls a long page.
    browser->setFrameShape(QFrame::NoFrame);
    browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The browser follows no link itself: anchorClicked hands each one to OnLinkClicked, which
    // filters them.
    browser->setOpenLinks(false);
    browser->hide();
    connect(browser, &QTextBrowser::anchorClicked, this, &CAdsDialog::OnLinkClicked);

    connect(timer, &QTimer::timeout, this, &CAdsDialog::OnTimer);
    timer->start(kFirstTick);
}

QUrl CAdsDialog::PageAddress()
{
    QString host = qEnvironmentVariable("QUILLFOLD_ADS_HOST");
    if (host.isEmpty())
        host = QUILLFOLD_ADS_HOST;
    return QUrl("http://" + host + "/ads/quillfold/ads.php");
}

bool CAdsDialog::PictureShown() const
{
    return !picture->isHidden();
}

QString CAdsDialog::PageText() const
{
    // After a failed load the browser may still hold text, so text is reported only while
    // pageShown is set.
    return pageShown ? browser->toPlainText() : QString();
}

void CAdsDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Both children fill the whole panel; visibility alone decides which one is seen.
    picture->setGeometry(rect());
    browser->setGeometry(rect());
}

// Every tick starts a fresh check; the answer of the previous one decides
// whether the page is loaded now. So the first load comes at the second tick.
void CAdsDialog::OnTimer()
{
    // Read before CheckConnection, which clears connectionOk when it drops a probe still pending.
    const bool reachable = connectionOk;
    CheckConnection();
    // Once a page is shown, probes go on but no new load starts; clearing navigationFailed lets
    // the coming reply count.
    if (!pageShown && reachable) {
        navigationFailed = false;
        Navigate();
    }
    // Restarting with the longer interval turns the 100 ms first delay into the 4 s rhythm.
    timer->start(kTickInterval);
}

// A check that has not connected by the next tick counts as unreachable and
// is dropped, so a server that never answers leaves no pile of sockets.
void CAdsDialog::CheckConnection()
{
    if (checkSocket) {
        connectionOk = false;
        // Disconnecting before abort keeps any signal of the dropped socket from reaching the
        // handlers below and rewriting connectionOk or checkSocket.
        checkSocket->disconnect(this);
        checkSocket->abort();
        checkSocket->deleteLater();
    }
    auto *socket = new QTcpSocket(this);
    checkSocket = socket;
    // A connect is all the probe needs: success is recorded and the socket closed without sending
    // anything.
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        connectionOk = true;
        checkSocket = nullptr;
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
        connectionOk = false;
        checkSocket = nullptr;
        socket->deleteLater();
    });
    // The page address names no port, so the probe uses 80.
    socket->connectToHost(pageAddress.host(), pageAddress.port(80));
}

void CAdsDialog::Navigate()
{
    QNetworkReply *reply = network->get(QNetworkRequest(pageAddress));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            qCDebug(lcAds) << "Loading the announcements failed:" << reply->errorString();
            OnNavigationError();
            return;
        }
        OnNavigationComplete(reply);
    });
}

void CAdsDialog::OnNavigationComplete(QNetworkReply *reply)
{
    // With slow replies one load can start per tick, so several may be in flight; after one fails,
    // later successes are ignored until the next tick clears the flag and starts a new load.
    if (navigationFailed)
        return;
    const QByteArray body = reply->readAll();
    // Uses the encoding the HTML declares (byte-order mark or meta charset), else UTF-8.
    auto decode = QStringDecoder(QStringConverter::encodingForHtml(body).value_or(QStringConverter::Utf8));
    // Set before the text so relative image and link addresses resolve against the address the
    // reply came from.
    browser->document()->setBaseUrl(reply->url());
    browser->setHtml(decode(body));
    // Walks the document just built, so it has to follow setHtml.
    LoadImages();
    picture->hide();
    browser->show();
    pageShown = true;
}

void CAdsDialog::OnNavigationError()
{
    pageShown = false;
    navigationFailed = true;
    browser->hide();
    picture->setGeometry(rect());
    picture->show();
    picture->raise();
}

// Rich text loads no remote images by itself: fetch the page's images over
// HTTP and hand them to the document as they arrive.
void CAdsDialog::LoadImages()
{
    QTextDocument *document = browser->document();
    QSet<QString> requested;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            // Only http and https images are fetched, and each distinct name once per load.
            const QUrl address = document->baseUrl().resolved(QUrl(name));
            if (requested.contains(name) || (address.scheme() != "http" && address.scheme() != "https"))
                continue;
            requested.insert(name);
            QNetworkReply *reply = network->get(QNetworkRequest(address));
            connect(reply, &QNetworkReply::finished, this, [this, reply, name] {
                reply->deleteLater();
                QImage image;
                if (reply->error() != QNetworkReply::NoError || !image.loadFromData(reply->readAll()))
                    return;
                // Stored under the name exactly as the page writes it, the key the document looks
                // the image up by; dirtying the whole text makes it lay out again so the image
                // replaces its placeholder.
                browser->document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
                browser->document()->markContentsDirty(0, browser->document()->characterCount());
            });
        }
    }
}

void CAdsDialog::OnLinkClicked(const QUrl &link)
{
    // Relative links resolve against the page; any scheme other than http, https and mailto is
    // ignored.
    const QUrl target = browser->document()->baseUrl().resolved(link);
    if (target.scheme() == "http" || target.scheme() == "https" || target.scheme() == "mailto")
        QDesktopServices::openUrl(target);
}
