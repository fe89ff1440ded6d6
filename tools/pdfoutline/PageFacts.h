#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the page mobi2html wrote tells about the book: the facts in its head and
// the table of contents it carries as its body's first element,
// <nav id="quillfold-contents">, one link per entry.
class PageFacts
{
public:
    // One entry of the contents: its depth (1 for the top), the id of the
    // element it points at, and its label. All text is UTF-8.
    struct Entry
    {
        int level = 1;
        std::string target;
        std::string label;
    };

    std::string title;
    std::string author;
    std::string date; // "2018", "2018-04" or "2018-04-02" as the page gives it; empty when it has none
    std::vector<Entry> contents;

    // Reads the facts from the page file into facts; the reason when the file
    // cannot be read, else empty.
    static std::string Read(const std::string &path, PageFacts &facts);
    // The facts of page text.
    static PageFacts FromText(std::string_view text);
    // How much of the page text holds the facts: up to the end of the
    // contents, or up to the body's first element when that is not the
    // contents. npos while the text read so far cannot tell.
    static std::size_t FactsLength(std::string_view text);
};
