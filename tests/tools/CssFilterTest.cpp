/*
 * Table test for CssFilter::KeepLocal: each row pairs an input style sheet with the text expected
 * once non-local loads are removed. The rows cover plain url() and @import forms, CSS escapes that
 * spell the function or the rule, image-set and src(), look-alikes inside strings and comments,
 * and unterminated input. Each expected text is also filtered again and must come out unchanged.
 */
#include "CssFilter.h"

#include <gtest/gtest.h>

TEST(CssFilter, KeepsLocalAddressesOnly)
{
    const struct
    {
        const char *css;
        // Expected output: a non-local url(), image-set() or src() becomes none, and a non-local
        // @import rule is cut up to and including its semicolon. Remote, file: and
        // leaving-the-folder paths all count as non-local, and local references stay byte for
        // byte.
        const char *stripped;
    } cases[] = {
        {"p { background: url(resource00002.png) }", "p { background: url(resource00002.png) }"},
        {"p { background: url( \"http://x/a.png\" ) }", "p { background: none }"},
        {"@font-face { src: url('https://x/f.ttf') format('truetype') }", "@font-face { src: none format('truetype') }"},
        {"@import url(http://x/a.css);\nh1 { color: red }", "\nh1 { color: red }"},
        {"@import \"//x/a.css\" screen;h1{}", "h1{}"},
        {"@import \"flow00002.css\";", "@import \"flow00002.css\";"},
        {"p { background: url(ht\\74 tp://x/a.png) }", "p { background: none }"},
        // Escapes spell the function or the rule as the renderer reads them.
        {"p { background: \\75 rl(http://x/a.png) }", "p { background: none }"},
        {"p { background: \\55 RL( 'http://x/a.png' ) }", "p { background: none }"},
        {"p { background: u\\rl(http://x/a.png) }", "p { background: none }"},
        {"@\\69mport 'http://x/a.css'; h1 {}", " h1 {}"},
        {"@IMPORT url(//x/a.css) screen; h1 {}", " h1 {}"},
        // Sets of pictures and other functions that load a string.
        {"p { background: image-set('a.png' 1x, 'http://x/b.png' 2x) }", "p { background: none }"},
        {"p { background: -webkit-image-set(url(a.png) 1x) }", "p { background: -webkit-image-set(url(a.png) 1x) }"},
        {"p { background: src('http://x/a.png') }", "p { background: none }"},
        // What only looks like an address is left alone; comments and strings hide nothing.
        {"p::after { content: 'url(http://x/a.png)' }", "p::after { content: 'url(http://x/a.png)' }"},
        {"/* url(http://x/a.png) */ p {}", "/* url(http://x/a.png) */ p {}"},
        {"p { background: url(a.png) } /* unclosed", "p { background: url(a.png) } /* unclosed"},
        {"p { background: url(a.png\\29 http://x) }", "p { background: url(a.png\\29 http://x) }"},
        {"p { background: url(file:///etc/secret.png) }", "p { background: none }"},
        {"p { background: url(../../secret.png) }", "p { background: none }"},
        {"p { background: url(a.png", "p { background: url(a.png"},
        {"p { background: url(a.png \n", "p { background: url(a.png \n"},
        {"p { background: url( 'a.png' ", "p { background: url( 'a.png' "},
        {"p { background: url(http://x/a.png ", "p { background: none"},
    };
    // An unterminated local url() is left as it stands, while an unterminated remote one still
    // becomes none and loses its trailing space. The row's input is streamed as the failure
    // message.
    for (const auto &c : cases) {
        EXPECT_EQ(CssFilter::KeepLocal(QString::fromUtf8(c.css)).toStdString(), c.stripped) << c.css;
        // What the filter let through must come through again unchanged.
        EXPECT_EQ(CssFilter::KeepLocal(QString::fromUtf8(c.stripped)).toStdString(), c.stripped) << c.stripped;
    }
}

