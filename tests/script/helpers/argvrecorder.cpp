// Started by the ShellExecute tests: writes each argument it got on a line of
// "arguments.txt" in its working folder, complete or not at all.
#include <cstdio>

int main(int argc, char **argv)
{
    std::FILE *out = std::fopen("arguments.txt.part", "wb");
    if (out == nullptr)
        return 1;
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    if (std::fclose(out) != 0)
        return 1;
    return std::rename("arguments.txt.part", "arguments.txt") == 0 ? 0 : 1;
}
