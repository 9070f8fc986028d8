// The loaders' file handling without OpenGL: the choice by file-name ending, the missing-file and
// resource messages, and files that fail before any texture is made. Every case checks that the
// texture variable keeps its value and that exactly the expected message was shown.
#include "TextureBytes.h"
#include "view3d/Textures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>

namespace view3d::test {
namespace {

struct Shown {
    QString text;
    QString caption;
};

class TextureLoader : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        SetTextureMessageSink([this](const QString& text, const QString& caption) {
            shown_.push_back({text, caption});
        });
    }
    void TearDown() override { SetTextureMessageSink({}); }

    QString Write(const QString& name, const Bytes& bytes) {
        QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }

    void ExpectOneMessage(const QString& text, const QString& caption) {
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].text, text);
        EXPECT_EQ(shown_[0].caption, caption);
    }

    static constexpr TextureName kUntouched = 77;
    QTemporaryDir dir_;
    std::vector<Shown> shown_;
};

TEST_F(TextureLoader, MissingTgaFileSaysSoWithTwoBlanksBeforeTheDash) {
    const QString path = dir_.filePath("nothing.tga");
    TextureName texture = kUntouched;
    EXPECT_FALSE(LoadTgaTexture(path, texture, false));
    EXPECT_EQ(texture, kUntouched);
    ExpectOneMessage(QStringLiteral("File not found  - ") + path, QStringLiteral("TGA Texture"));
}

TEST_F(TextureLoader, AFolderIsNoFile) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.tga"));
    const QString path = dir_.filePath("folder.tga");
    TextureName texture = kUntouched;
    EXPECT_FALSE(LoadTgaTexture(path, texture, false));
    EXPECT_EQ(texture, kUntouched);
    ExpectOneMessage(QStringLiteral("File not found  - ") + path, QStringLiteral("TGA Texture"));
}

// The ending chooses the reader whatever its letter case; each reader's message for a missing
// file shows which one ran. Other endings, ".jpeg" among them, do nothing at all.
TEST_F(TextureLoader, EndingChoosesTheReader) {
    const struct {
        const char* name;
        const char* text; // the message's start; empty: no message
        const char* caption;
    } cases[] = {
        {"Textures_cur.tga", "File not found  - ", "TGA Texture"},
        {"SHOUT.TGA", "File not found  - ", "TGA Texture"},
        {"mixed.TgA", "File not found  - ", "TGA Texture"},
        {"picture.bmp", "Error opening ", "BMP Unit"},
        {"PICTURE.BMP", "Error opening ", "BMP Unit"},
        {"photo.jpg", "Couldn't load JPG - \"", "BMP Unit"},
        {"photo.JPG", "Couldn't load JPG - \"", "BMP Unit"},
        {"photo.jpeg", "", ""},
        {"photo.png", "", ""},
        {"tga", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        const QString path = dir_.filePath(QString::fromLatin1(c.name));
        TextureName texture = kUntouched;
        LoadTextureFile(QString::fromLatin1(c.name).isEmpty() ? QString() : path, texture, false);
        EXPECT_EQ(texture, kUntouched);
        if (*c.text == '\0') {
            EXPECT_TRUE(shown_.empty());
            continue;
        }
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_TRUE(shown_[0].text.startsWith(QString::fromLatin1(c.text)))
            << shown_[0].text.toStdString();
        EXPECT_TRUE(shown_[0].text.contains(path));
        EXPECT_EQ(shown_[0].caption, QString::fromLatin1(c.caption));
    }
}

TEST_F(TextureLoader, AJpegEndingIsIgnoredEvenForARealFile) {
    const QString path = Write("real.jpeg", TgaHeader({}));
    TextureName texture = kUntouched;
    LoadTextureFile(path, texture, false);
    EXPECT_EQ(texture, kUntouched);
    EXPECT_TRUE(shown_.empty());
}

TEST_F(TextureLoader, ResourcesAreNeverFound) {
    const struct {
        bool (*load)(const QString&, TextureName&, bool);
        const char* caption;
    } cases[] = {
        {LoadTgaTexture, "TGA Texture"},
        {LoadBmpTexture, "BMP Texture"},
        {LoadJpegTexture, "JPG Texture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        shown_.clear();
        TextureName texture = kUntouched;
        EXPECT_FALSE(c.load(QStringLiteral("Textures_cur.tga"), texture, true));
        EXPECT_EQ(texture, kUntouched);
        ExpectOneMessage(QStringLiteral("File not found in resource - Textures_cur.tga"),
                         QString::fromLatin1(c.caption));
    }
}

// Files that exist but fail: the decoder's message reaches the user through the loader, with the
// path as given, and no texture is made.
TEST_F(TextureLoader, BadFilesShowTheirMessage) {
    Bytes grey = TgaHeader({.imageType = 3, .depth = 8});
    Bytes cut = TgaHeader({.imageType = 2, .width = 4, .height = 4});
    cut << Bytes{1, 2, 3};
    const struct {
        const char* name;
        Bytes bytes;
        const char* text; // after the path
        const char* caption;
    } cases[] = {
        {"empty.tga", Bytes{}, "Couldn't read file \"%1\".", "TGA File Error"},
        {"short.tga", Bytes(17, 0), "Couldn't read file \"%1\".", "TGA File Error"},
        {"cut.tga", cut, "Couldn't read file \"%1\".", "TGA File Error"},
        {"grey.tga", grey, "Couldn't load \"%1\". Only 24 and 32bit TGA supported.",
         "TGA File Error"},
        {"empty.bmp", Bytes{}, "Error reading bitmap header", "BMP Unit"},
        {"notjpeg.jpg", grey, "Couldn't load JPG - \"%1\"", "BMP Unit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        const QString path = Write(QString::fromLatin1(c.name), c.bytes);
        TextureName texture = kUntouched;
        LoadTextureFile(path, texture, false);
        EXPECT_EQ(texture, kUntouched);
        ExpectOneMessage(QString::fromLatin1(c.text).arg(path), QString::fromLatin1(c.caption));
    }
}

// A socket exists in the file system but cannot be opened as a file, for any user.
TEST_F(TextureLoader, UnopenableTgaFileSaysWhy) {
    const QString path = dir_.filePath("socket.tga");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    ASSERT_LT(static_cast<std::size_t>(encoded.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    TextureName texture = kUntouched;
    EXPECT_FALSE(LoadTgaTexture(path, texture, false));
    ::close(fd);
    EXPECT_EQ(texture, kUntouched);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(shown_[0].text.startsWith(QStringLiteral("Couldn't open file \"") + path +
                                          QStringLiteral("\". ")))
        << shown_[0].text.toStdString();
    EXPECT_GT(shown_[0].text.size(), path.size() + 22) << "no reason given";
    EXPECT_EQ(shown_[0].caption, QStringLiteral("TGA File Error"));
}

// A named pipe with a texture's name must not stop the program: opening one for reading waits
// for a writer that never comes. Each reader refuses it with its message for a file it cannot
// open. The load runs on a second thread so that a reader stuck in the pipe fails the case
// (after the pipe is opened for writing once, which lets it go) instead of hanging the tests.
TEST_F(TextureLoader, NamedPipesAreRefusedWithoutWaiting) {
    const struct {
        const char* name;
        const char* text; // the message's start
        const char* caption;
    } cases[] = {
        {"pipe.tga", "Couldn't open file \"%1\". not a regular file", "TGA File Error"},
        {"pipe.bmp", "Error opening %1", "BMP Unit"},
        {"pipe.jpg", "Couldn't load JPG - \"%1\"", "BMP Unit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        const QString path = dir_.filePath(QString::fromLatin1(c.name));
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        TextureName texture = kUntouched;
        std::future<void> load =
            std::async(std::launch::async, [&] { LoadTextureFile(path, texture, false); });
        if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the reader waits in the named pipe";
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        load.get();
        EXPECT_EQ(texture, kUntouched);
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_TRUE(shown_[0].text.startsWith(QString::fromLatin1(c.text).arg(path)))
            << shown_[0].text.toStdString();
        EXPECT_EQ(shown_[0].caption, QString::fromLatin1(c.caption));
    }
}

} // namespace
} // namespace view3d::test
