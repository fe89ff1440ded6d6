#pragma once

#include "html/AnchorMap.h"
#include "html/ContentsEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

class HtmlSplitter;
struct LineRule;

// A page after the clean-up, with the page anchors converted on it; the
// outline page comes back as the table of contents alone.
struct CleanedPage
{
    QString text;
    QStringList anchors;
    QList<ContentsEntry> contents;
};

// The clean-up of one page of the page file, in the order the splitter runs
// them. Each pass takes the page text and returns the new text.

// Runs every pass on a page; the outline page becomes the table of contents
// and comes back without text.
CleanedPage CleanPage(const HtmlSplitter &splitter, const QString &page);
// The page without LF and CR, and without the other control characters that
// XML does not allow (TAB stays).
QString StripLineBreaks(const QString &page);
// True when the page starts with the outline marker, ignoring case.
bool IsOutlinePage(const QString &page, const QString &outlineMarker);
// Length of the empty anchor "<a ...></a>" the page starts with, or 0.
int LeadingAnchorLength(const QString &text);
// The page without the rule's first lines when they match its pattern; the
// lines are counted after the leading anchor (or after the line of an image
// that follows it).
QString RemoveTopLines(const QString &page, const LineRule &rule);
// The page without the rule's last lines when they match its pattern.
QString RemoveBottomLines(const QString &page, const LineRule &rule);
// Lower-case start tags of anchors and images.
QString FixTags(const QString &page);
// Links to file addresses and absolute paths dropped to their text: they
// lead out of the book, into the machine that made it.
QString DropLocalLinks(const QString &page);
// The page without the cover picture (the image whose name starts with
// coverPrefix) when the picture is all the page shows: the title page shows
// it instead.
QString DropCoverImage(const QString &page, const QString &coverPrefix);
// Every "&" that starts no XML reference written as "&amp;": the converter
// writes the query of a web link as it stands ("?a=1&b=2"), which is not XML.
QString EscapeBareAmpersands(const QString &page);
// The XML id given to a page anchor name: names must start with a letter.
QString AnchorId(const QString &name);
// Page anchors "<a name=N>" turned into "<a id=...>"; returns the names converted.
CleanedPage ConvertAnchors(const QString &page);
// Every image tag self-closing and with an empty alt attribute.
QString AddImageAlt(const QString &page);
// The lines of the page joined again, each ending with "<br/>", the leading
// anchor in front; a page without "<br/>" comes back unchanged.
QString RebuildLines(const QString &page);
// Every element the page leaves open closed at its end, end tags without a
// start tag dropped, end tags written like their start tags, void elements
// made self-closing: each page is complete XML on its own, whichever part
// file it lands in.
QString CloseOpenTags(const QString &page);
// The entries of the outline page that lead into the book, in order.
QList<ContentsEntry> TableOfContents(const HtmlSplitter &splitter, const QString &page);
// The part file and anchor an outline link "<file>#<anchor>" points to;
// empty for an anchor the map holds only inside a longer name; the link
// itself when it has no anchor or the anchor is unknown.
QString ResolveLink(const AnchorMap &anchorMap, const QString &link);
// The text with links into the page file pointed at the part files that hold
// their pages.
QString RetargetLinks(const QString &text, const QString &pageFileName, const AnchorMap &anchorMap);
