#include <cstdio>

int main()
{
    std::puts("quillfold-convert: converts Kindle books (.azw) into EPUB books.");
    return 0;
}
