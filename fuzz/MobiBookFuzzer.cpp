// A Kindle file from bytes through libmobi to the page mobi2html writes: the
// book's facts, its parts, flows, contents and pictures, and the page itself.
#include "BookPage.h"
#include "MobiBook.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    if (size == 0)
        return 0;
    std::FILE *stream = fmemopen(const_cast<std::uint8_t *>(bytes), size, "rb");
    if (!stream)
        return 0;
    MobiBook book;
    const bool loaded = book.Load(stream);
    std::fclose(stream);
    if (!loaded)
        return 0;
    std::vector<MobiBook::File> parts = book.HtmlParts();
    if (parts.empty())
        return 0;
    const std::vector<MobiBook::File> flows = book.Flows();
    const BookPage page({book.Title(), book.Authors(), book.PublishingDate(), book.Language()}, std::move(parts),
                        flows, book.Ncx(), book.CoverFile());
    page.Html().toUtf8();
    book.Resources();
    book.Description();
    book.Subjects();
    book.Publisher();
    book.Isbn();
    return 0;
}
