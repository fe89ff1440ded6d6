// The renderer prints a page without reaching out: whatever a book's page
// names on the network, no connection is made while it is printed.

#include "CoreTool.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

TEST(RendererIsolation, APageNamingRemotePicturesStylesAndFontsMakesNoConnection)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString host = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    const QString named = QStringLiteral("http://localhost:%1").arg(server.serverPort());

    QTemporaryDir folder;
    const QString page = folder.filePath(QStringLiteral("page.html"));
    const QString html = QStringLiteral("<!DOCTYPE html><html><head><title>Remote</title>"
                                        "<link rel=\"stylesheet\" href=\"%1/style.css\">"
                                        "<style>@import url(%2/more.css); @font-face { font-family: far; src: url(%1/font.ttf); }"
                                        " body { font-family: far; background: url(%1/paper.png); }</style></head>"
                                        "<body><p>Words on the page.</p><img src=\"%1/picture.png\"><img src=\"%2/other.png\">"
                                        "<iframe src=\"%1/frame.html\"></iframe></body></html>");
    ASSERT_TRUE(WriteBytes(page, html.arg(host, named).toUtf8()));

    const QString pdf = folder.filePath(QStringLiteral("page.pdf"));
    const CoreToolRun run = RunCoreTool(QStringLiteral("wkhtmltopdf"), {page, pdf});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);

    // Connections wait in the listening queue whether or not they were accepted.
    server.waitForNewConnection(200);
    EXPECT_FALSE(server.hasPendingConnections());
}
