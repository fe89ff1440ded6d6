#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QTcpSocket;
class QTextBrowser;
class QTimer;

// The announcements panel beside the list: the maker's page once the ads
// server answers, a built-in picture until then and whenever loading fails.
// The page is shown as rich text; nothing from the network is run.
class CAdsDialog : public QWidget
{
    Q_OBJECT

public:
    explicit CAdsDialog(QWidget *parent = nullptr);

    // "http://" + the ads host + "/ads/quillfold/ads.php"; the host is the
    // build's, unless QUILLFOLD_ADS_HOST names another.
    static QUrl PageAddress();

    // The page has loaded; it is not loaded again.
    bool PageShown() const { return pageShown; }
    // The fallback picture covers the panel.
    bool PictureShown() const;
    // The text of the page shown (empty before it has loaded).
    QString PageText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void OnTimer();
    void CheckConnection();
    void Navigate();
    void OnNavigationComplete(QNetworkReply *reply);
    void OnNavigationError();
    void LoadImages();
    void OnLinkClicked(const QUrl &link);

    QTextBrowser *browser;
    QLabel *picture;
    QTimer *timer;
    QNetworkAccessManager *network;
    // The connectivity check in progress, if any.
    QTcpSocket *checkSocket = nullptr;
    QUrl pageAddress;
    bool pageShown = false;
    bool navigationFailed = false;
    bool connectionOk = false;
};
