/*
 * Builds a fixed-size modal box. The given icon sits on the left at 64 by 64 across three rows,
 * with the caller's text enlarged and bold beside it, two fixed lines under that, and an OK button
 * along the bottom that accepts the dialog.
 */
#include "ui/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>

CAboutDlg::CAboutDlg(const QString &aboutText, const QIcon &icon, QWidget *parent) : QDialog(parent)
{
    setWindowTitle("About..");

    auto *picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(64, 64));
    picture->setAlignment(Qt::AlignTop);

    auto *title = new QLabel(aboutText, this);
    QFont font = title->font();
    font.setBold(true);
    // Scales the inherited size, so a 9-point default becomes 11.7 points.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    title->setFont(font);

    auto *purpose = new QLabel("Turns Kindle books into EPUB books, in batches.", this);
    auto *notice = new QLabel("Copyright \u00a9 2026 Inkvale. All rights reserved.", this);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(16);
    grid->addWidget(picture, 0, 0, 3, 1);
    grid->addWidget(title, 0, 1);
    grid->addWidget(purpose, 1, 1);
    grid->addWidget(notice, 2, 1);
    grid->addWidget(buttons, 3, 0, 1, 2);
    // The dialog keeps its layout's size, so the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}
