#pragma once

#include <QDialog>

// The About box: the product name and version, the icon and the maker's notice.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    // aboutText is shown beside the icon, e.g. "Quillfold 1.0".
    CAboutDlg(const QString &aboutText, const QIcon &icon, QWidget *parent = nullptr);
};
