#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Rewrites the markup of one part of a book so that it can live inside the
// one page: ids renamed where another part used them first, links between
// parts turned into links inside the page, everything that would make the
// renderer load something from outside the book dropped, XHTML empty
// elements written so an HTML parser closes them, and Kindle page breaks
// dropped. The markup is read tag by tag, without building a tree.
class MarkupRewriter
{
public:
    // One attribute of a tag as written; `value` is the raw text between the quotes.
    struct Attribute
    {
        QString name;
        QString value;
        bool hasValue = false;
    };

    // A start tag: its name, attributes and whether it ended with "/>".
    struct Tag
    {
        QString name;
        QList<Attribute> attributes;
        bool selfClosing = false;

        // The value of the attribute named so (any case), empty when absent.
        QString Value(QStringView attribute) const;
        // The tag written back with double-quoted values.
        QString ToString() const;
    };

    // Turns an href into a reference inside the page, or returns it as it is.
    using LinkResolver = std::function<QString(const QString &href)>;

    MarkupRewriter(QHash<QString, QString> idRenames, LinkResolver resolveLink);

    // The rewritten markup.
    QString Rewrite(QStringView markup) const;

    // Parses the text between "<" and ">" of a start tag.
    static Tag ParseTag(QStringView text);
    // Every id attribute value of the markup, in order.
    static QStringList Ids(QStringView markup);

private:
    // Appends the rewritten form of one start tag; false drops the element's tag.
    bool RewriteTag(Tag &tag) const;

    QHash<QString, QString> idRenames;
    LinkResolver resolveLink;
};
