/*
 * Tests the ads panel of CAdsDialog against a local HTTP server. PageServer answers GET requests
 * from a table of pages keyed by path and counts the requests per path, so a test can see when and
 * how often the panel fetches. PanelFor points the panel at that server through QUILLFOLD_ADS_HOST
 * before creating it. The tests check that the picture shows first, that the page replaces it only
 * after the second tick and is fetched once, that an unreachable host leaves the picture, and that
 * a failed page is retried.
 */
#include "UiTest.h"
#include "ui/CAdsDialog.h"

#include <QBuffer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// A small web server on 127.0.0.1: answers every GET with the status and body
// set for its path (404 for others) and counts the requests per path.
class PageServer : public QObject
{
public:
    PageServer()
    {
        // One newConnection signal can stand for several waiting sockets, so the queue is drained;
        // each socket's readyRead feeds Answer.
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
        });
        // With no port given, listen picks a free port, which Host reports.
        if (!server.listen(QHostAddress::LocalHost))
            qFatal("cannot listen on 127.0.0.1");
    }

    QString Host() const { return QString("127.0.0.1:%1").arg(server.serverPort()); }

    void Serve(const QByteArray &path, int status, const QByteArray &type, const QByteArray &body)
    {
        // Replaces any earlier page for the same path, so a test can change the answer while the
        // panel is running.
        pages[path] = {status, type, body};
    }

    // Incremented once per complete request head, keyed by the request path, including any query
    // string.
    QMap<QByteArray, int> requests;

private:
    struct Page
    {
        int status;
        QByteArray type;
        QByteArray body;
    };

    // A request head can arrive over several reads, so bytes are buffered per socket until the
    // blank line that ends the headers. The path is the second space-separated field of the
    // request line, e.g. "GET /ads/quillfold/ads.php HTTP/1.1" gives "/ads/quillfold/ads.php".
    void Answer(QTcpSocket *socket)
    {
        QByteArray &received = pending[socket];
        received += socket->readAll();
        if (!received.contains("\r\n\r\n"))
            return;
        const QByteArray path = received.split(' ').value(1);
        // The path is copied out first, because removing the entry destroys the buffer that
        // received refers to.
        pending.remove(socket);
        ++requests[path];
        // Unknown paths get a 404 plain-text body.
        const Page page = pages.value(path, {404, "text/plain", "not found"});
        // Content-Length marks the end of the body, and Connection: close plus the disconnect
        // limit each connection to one request.
        socket->write("HTTP/1.1 " + QByteArray::number(page.status) + " X\r\nContent-Type: " + page.type
                      + "\r\nContent-Length: " + QByteArray::number(page.body.size())
                      + "\r\nConnection: close\r\n\r\n" + page.body);
        socket->disconnectFromHost();
    }

    QTcpServer server;
    QMap<QByteArray, Page> pages;
    QMap<QTcpSocket *, QByteArray> pending;
};

const QByteArray kPagePath = "/ads/quillfold/ads.php";

// An 8 x 8 red image encoded as PNG, served as the logo the page refers to.
QByteArray Png()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The panel over the given host, shown.
std::unique_ptr<CAdsDialog> PanelFor(const QString &host)
{
    // Sets the host in the environment, then creates the panel and shows it at a fixed 267 x 500.
    qputenv("QUILLFOLD_ADS_HOST", host.toLatin1());
    auto panel = std::make_unique<CAdsDialog>();
    panel->resize(267, 500);
    panel->show();
    return panel;
}

} // namespace

class AdsPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void addressIsTheAdsPageOfTheHost()
    {
        qputenv("QUILLFOLD_ADS_HOST", "ads.example.org");
        // The address is the http scheme, the host from the environment and the fixed ads path.
        QCOMPARE(CAdsDialog::PageAddress(), QUrl("http://ads.example.org/ads/quillfold/ads.php"));
    }

    void pageReplacesThePictureAfterTheSecondTick()
    {
        PageServer server;
        server.Serve(kPagePath, 200, "text/html; charset=utf-8",
                     "<html><body><h1>Spring sale \xe2\x80\x93 40% off</h1><img src=\"logo.png\">"
                     "<script>document.write('ran')</script></body></html>");
        server.Serve("/ads/quillfold/logo.png", 200, "image/png", Png());
        auto panel = PanelFor(server.Host());

        // After 1.5 s the picture is up and the page has not been asked for, so the first tick
        // makes no request.
        QTest::qWait(1500);
        QVERIFY(panel->PictureShown());
        QVERIFY(!panel->PageShown());
        QCOMPARE(server.requests.value(kPagePath), 0);

        QTRY_VERIFY_WITH_TIMEOUT(panel->PageShown(), 6000);
        QVERIFY(!panel->PictureShown());
        // The en dash must come out decoded as UTF-8, and "ran" must be absent, meaning the
        // script's output does not appear in the text.
        QVERIFY(panel->PageText().contains(u"Spring sale \u2013 40% off"));
        QVERIFY(!panel->PageText().contains("ran"));
        // logo.png is resolved against the page's folder, giving /ads/quillfold/logo.png, and is
        // fetched exactly once.
        QTRY_COMPARE(server.requests.value("/ads/quillfold/logo.png"), 1);

        // The page is loaded once; later ticks only check the connection.
        QTest::qWait(4300);
        QCOMPARE(server.requests.value(kPagePath), 1);
        QVERIFY(panel->PageShown());
    }

    void pictureStaysWhenNothingAnswers()
    {
        // The server is destroyed at the end of this block, so its port no longer accepts
        // connections.
        QString host;
        {
            PageServer closed;
            host = closed.Host();
        }
        auto panel = PanelFor(host);
        QTest::qWait(4600);
        QVERIFY(panel->PictureShown());
        QVERIFY(!panel->PageShown());
    }

    void failedPageShowsThePictureAndIsTriedAgain()
    {
        PageServer server;
        server.Serve(kPagePath, 500, "text/html", "<h1>Internal error</h1>");
        auto panel = PanelFor(server.Host());
        // The first request gets a 500; 300 ms later the panel still shows the picture, not the
        // error page.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests.value(kPagePath), 1, 6000);
        QTest::qWait(300);
        QVERIFY(panel->PictureShown());
        QVERIFY(!panel->PageShown());

        // Once the same path answers 200, a later attempt shows the page, so a failed load is
        // retried.
        server.Serve(kPagePath, 200, "text/html", "<p>Back again</p>");
        QTRY_VERIFY_WITH_TIMEOUT(panel->PageShown(), 6000);
        QVERIFY(!panel->PictureShown());
        QVERIFY(panel->PageText().contains("Back again"));
    }
};

QUILLFOLD_UI_TEST(AdsPanelTest);
#include "AdsPanelTest.moc"
