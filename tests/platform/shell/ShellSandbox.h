/*
 * Supplies the fixture that shell tests derive from to work on known files. SetUp saves four
 * environment variables, points them into a fresh directory, writes the MIME database and only
 * then has it reloaded. TearDown puts the environment back before reloading, and removes the
 * directory last. A test that needs icons calls WriteIconTheme itself, then compares what
 * CentreColour reads from an image list with the colour constants used for the pictures.
 */
#pragma once
// A temporary $HOME whose XDG data folders hold a small MIME database and, when asked for, an
// icon theme of single-colour PNGs, so what the shell shows comes from files the test wrote.
// The environment, the MIME database and the icon lists are restored afterwards.

#include "platform/shell/ShellIcons.h"
#include "platform/shell/ShellMimeTypes.h"
#include "platform/win/GdiObjects.h"
#include "platform/win/Png.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// A derived fixture with its own SetUp or TearDown must call these too: SetUp first, because home_
// gets its value here, and TearDown last, because it deletes the files.
class ShellSandbox : public ::testing::Test {
protected:
    // The colours of the theme's pictures (0xRRGGBB), by icon name and size.
    static constexpr DWORD TextPlain16 = 0xC00000, TextPlain32 = 0x00C000, Folder16 = 0x0000C0,
                           ImageGeneric32 = 0x00C0C0;

    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "qv-shellsb-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        home_ = templ;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            // An unset variable is kept as nullopt, apart from an empty one, so TearDown knows
            // whether to set or unset it.
            const char* v = std::getenv(name);
            saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        }
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ + "/cfg").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (home_ + "/share").c_str(), 1);
        // The database goes into the shared data folder, share; nothing is written to the user's
        // own, data.
        WriteMimeDatabase(home_ + "/share/mime");
        ReloadMimeDatabase();
        SetShellBuiltInIcons(false);
    }
    void TearDown() override {
        for (auto& [name, value] : saved_)
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        // Has to follow the loop above: with the old variables still in place, the reload would
        // read the sandbox's database again.
        ReloadMimeDatabase();
        SetShellBuiltInIcons(false);
        std::filesystem::remove_all(home_);
    }

    // Creates the parent folders first, so callers may write files in any order, and replaces a
    // file that exists.
    static void Write(const std::string& file, const std::string& content) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    static void WriteMimeDatabase(const std::string& mime) {
        // Lines read weight:type:pattern, with an optional "cs" for case-sensitive patterns. The
        // entries compete on purpose: *.low has weights 40 and 60, *.tar.gz also ends in .gz, and
        // *.c differs from *.C only by case. The last two are malformed, one without fields and
        // one whose type has no slash.
        Write(mime + "/globs2",
              "# generated\n"
              "50:text/plain:*.txt\n"
              "50:text/x-readme:readme*\n"
              "50:application/x-compressed-tar:*.tar.gz\n"
              "50:application/gzip:*.gz\n"
              "80:text/x-makefile:makefile\n"
              "50:text/x-c:*.c:cs\n"
              "50:text/x-c++:*.C:cs\n"
              "50:image/png:*.png\n"
              "50:image/jpeg:*.jpg\n"
              "50:image/bmp:*.bmp\n"
              "40:text/x-low:*.low\n"
              "60:text/x-high:*.low\n"
              "not a line\n"
              "50:notype:*.bad\n");
        Write(mime + "/generic-icons", "application/x-compressed-tar:package-x-generic\n");
        // The translated comment stands before the plain one, and the text holds an entity, so a
        // reader must choose by language and decode "&amp;".
        Write(mime + "/text/plain.xml",
              "<?xml version=\"1.0\"?>\n<mime-type type=\"text/plain\">\n"
              "  <comment xml:lang=\"es\">documento de texto</comment>\n"
              "  <comment>plain text &amp; more</comment>\n</mime-type>\n");
        Write(mime + "/inode/directory.xml", "<mime-type type=\"inode/directory\"><comment>folder</comment></mime-type>");
        Write(mime + "/image/png.xml", "<mime-type type=\"image/png\"><comment>PNG image</comment></mime-type>");
    }

    // A theme "default" inheriting "base", which alone has the generic image picture.
    void WriteIconTheme() {
        // The folder picture is split as well: "default" has it at 16 pixels only and "base" at
        // 32, in grey, so the larger size is found only through Inherits.
        std::string icons = home_ + "/share/icons";
        Write(icons + "/default/index.theme",
              "[Icon Theme]\nName=Default\nInherits=base\nDirectories=16x16/mimetypes,32x32/mimetypes,16x16/places\n\n"
              "[16x16/mimetypes]\nSize=16\nType=Fixed\n\n[32x32/mimetypes]\nSize=32\nType=Fixed\n\n"
              "[16x16/places]\nSize=16\nType=Fixed\n");
        Write(icons + "/base/index.theme", "[Icon Theme]\nName=Base\nDirectories=32x32/places,32x32/mimetypes\n\n[32x32/places]\nSize=32\nType=Fixed\n\n"
              "[32x32/mimetypes]\nSize=32\nType=Fixed\n");
        Picture(icons + "/default/16x16/mimetypes/text-plain.png", 16, TextPlain16);
        Picture(icons + "/default/32x32/mimetypes/text-plain.png", 32, TextPlain32);
        Picture(icons + "/default/16x16/places/folder.png", 16, Folder16);
        Picture(icons + "/base/32x32/places/folder.png", 32, 0x808080);
        Picture(icons + "/base/32x32/mimetypes/image-x-generic.png", 32, ImageGeneric32);
        SetShellBuiltInIcons(false);
    }

    static void Picture(const std::string& file, int size, DWORD rgb) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        // Alpha is set to 255 over the colour, so 0xC00000 is stored as 0xFFC00000.
        std::vector<DWORD> pixels(static_cast<std::size_t>(size) * size, 0xFF000000 | rgb);
        HBITMAP bitmap = CreateBitmap(size, size, 1, 32, pixels.data());
        SavePngToFile(bitmap, file, true);
        DeleteObject(bitmap);
    }

    // The colour at the centre of an image of a list, as 0xRRGGBB.
    static DWORD CentreColour(HIMAGELIST list, int index) {
        IMAGEINFO info;
        // The failure value cannot be mistaken for a colour, because real results are masked to 24
        // bits.
        if (!ImageList_GetImageInfo(list, index, &info)) return 0xFFFFFFFF;
        auto bitmap = GdiFind<TGdiBitmap>(info.hbmImage);
        // The bitmap may hold several images, so the centre is taken within this image's
        // rectangle: one from 32 to 48 is read at 32 + 16 / 2 = 40.
        return bitmap->Pixel(info.rcImage.Left + (info.rcImage.Right - info.rcImage.Left) / 2,
                             info.rcImage.Top + (info.rcImage.Bottom - info.rcImage.Top) / 2) &
               0x00FFFFFF;
    }

    std::string home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
