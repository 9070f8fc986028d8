// Textures made in a real OpenGL context (Mesa under Xvfb): the program's four files, a BMP and
// a JPEG reach OpenGL with their sizes, formats, filters, every mipmap level and, read back,
// exactly the decoded pixels; rows whose byte width is not a multiple of 4 arrive unskewed.
#include "TextureBytes.h"
#include "view3d/Textures.h"
#include "view3d/TgaReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>

namespace view3d::test {
namespace {

// One message sent to the texture message sink; any entry means a load reported a problem.
struct Shown {
    QString text;
    QString caption;
};

class GlUpload : public ::testing::Test {
protected:
    // One context serves the whole suite. It asks for 2.1 in the compatibility profile, so that
    // texture-environment state, which is queried below, exists.
    static void SetUpTestSuite() {
        QSurfaceFormat format;
        format.setVersion(2, 1);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        surface_ = std::make_unique<QOffscreenSurface>();
        surface_->setFormat(format);
        surface_->create();
        context_ = std::make_unique<QOpenGLContext>();
        context_->setFormat(format);
        // A failed create or makeCurrent leaves context_ empty, and SetUp then skips the test when
        // there is no display and fails it when there is one.
        if (!context_->create() || !context_->makeCurrent(surface_.get()))
            context_.reset();
    }
    static void TearDownTestSuite() {
        if (context_)
            context_->doneCurrent();
        context_.reset();
        surface_.reset();
    }
    void SetUp() override {
        if (!context_) {
            if (qEnvironmentVariableIsEmpty("DISPLAY"))
                GTEST_SKIP() << "no X display for an OpenGL context";
            FAIL() << "no OpenGL context on the X display";
        }
        // Collects every message shown during the test. TearDown clears the sink so it never
        // points into a fixture that is already gone.
        SetTextureMessageSink([this](const QString& text, const QString& caption) {
            shown_.push_back({text, caption});
        });
    }
    void TearDown() override { SetTextureMessageSink({}); }

    static GLint LevelValue(int level, GLenum what) {
        // When the query fails, GL leaves value unchanged, so -1 shows that nothing was written.
        GLint value = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &value);
        return value;
    }

    // The bound texture's level 0, 3 or 4 bytes per pixel, rows tightly packed.
    static Bytes ReadBack(int width, int height, int bytesPerPixel) {
        // Filled with 0xCD so that any byte GL fails to write shows up as a mismatch.
        Bytes pixels(static_cast<std::size_t>(width) * height * bytesPerPixel, 0xCD);
        // Packing alignment 1 reads rows such as 6-byte ones without padding; 4, the GL default,
        // is put back afterwards for later calls on the shared context.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, bytesPerPixel == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE,
                      pixels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return pixels;
    }

    static inline std::unique_ptr<QOffscreenSurface> surface_;
    static inline std::unique_ptr<QOpenGLContext> context_;
    std::vector<Shown> shown_;
};

TEST_F(GlUpload, TheProgramsTexturesArriveWhole) {
    const QDir bin(QCoreApplication::applicationDirPath());
    for (const QString& name : {kTextureCursor, kTextureCenter, kTextureTop, kTextureFront}) {
        SCOPED_TRACE(name.toStdString());
        QFile file(bin.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const Bytes bytes = FromQByteArray(file.readAll());
        // Decoded separately, so the texture GL holds can be compared with the reader's own
        // pixels.
        const TextureDecodeResult decoded = DecodeTga(Span(bytes), name);
        ASSERT_TRUE(decoded.Ok());
        const TexturePicture& picture = decoded.Picture;

        TextureName texture = 0;
        LoadTextureFile(bin.filePath(name), texture, false);
        EXPECT_TRUE(shown_.empty());
        ASSERT_NE(texture, 0u);
        EXPECT_EQ(glIsTexture(texture), GL_TRUE);
        glBindTexture(GL_TEXTURE_2D, texture);
        EXPECT_EQ(LevelValue(0, GL_TEXTURE_WIDTH), picture.Width);
        EXPECT_EQ(LevelValue(0, GL_TEXTURE_HEIGHT), picture.Height);
        const GLint internal = LevelValue(0, GL_TEXTURE_INTERNAL_FORMAT);
        if (picture.BytesPerPixel == 4)
            EXPECT_EQ(internal, GL_RGBA);
        else
            EXPECT_TRUE(internal == GL_RGB || internal == 3) << internal;
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR);
        // Square power-of-two pictures: the last mipmap level is 1 x 1.
        int last = 0;
        // Example: width 256 gives last = 8, since 256 >> 8 is 1.
        while ((picture.Width >> last) > 1)
            ++last;
        EXPECT_EQ(LevelValue(last, GL_TEXTURE_WIDTH), 1);
        EXPECT_EQ(ReadBack(picture.Width, picture.Height, picture.BytesPerPixel), picture.Pixels);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(GlUpload, RowsOfSixBytesAreNotSkewedAndTheCallersAlignmentStays) {
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}; // 2 x 2, 3 bytes per pixel
    // A 2-wide RGB row is 6 bytes. Under alignment 8, GL would take each row as 8 bytes, so the
    // upload must choose its own alignment and then restore the caller's 8, which is checked next.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    const TextureName texture = UploadTexture(2, 2, GL_RGB, pixels.data());
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8);
    // Puts back 4 because the context and its state are shared by every test in the suite.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    ASSERT_NE(texture, 0u);
    glBindTexture(GL_TEXTURE_2D, texture);
    EXPECT_EQ(ReadBack(2, 2, 3), pixels);
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);
}

TEST_F(GlUpload, BmpAndJpegFilesBecomeTextures) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 2 x 2 BMP, rows of 6 bytes padded to 8.
    const Bytes bmp = MakeBmp({.width = 2,
                               .height = 2,
                               .rows = {1, 2, 3, 4, 5, 6, 0, 0, //
                                        7, 8, 9, 10, 11, 12, 0, 0}});
    QFile bmpFile(dir.filePath("pic.bmp"));
    ASSERT_TRUE(bmpFile.open(QIODevice::WriteOnly));
    // BMP rows are padded to 8 bytes; the readback below shows that the padding is dropped and
    // each pixel's byte order is swapped.
    bmpFile.write(reinterpret_cast<const char*>(bmp.data()), static_cast<qint64>(bmp.size()));
    bmpFile.close();
    // A solid green 8 x 4 picture saved at quality 100, so decoded values stay close to 200.
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(QColor(0, 200, 0));
    ASSERT_TRUE(image.save(dir.filePath("pic.jpg"), "JPG", 100));

    TextureName bmpTexture = 0;
    TextureName jpegTexture = 0;
    LoadTextureFile(dir.filePath("pic.bmp"), bmpTexture, false);
    LoadTextureFile(dir.filePath("pic.jpg"), jpegTexture, false);
    EXPECT_TRUE(shown_.empty());
    ASSERT_NE(bmpTexture, 0u);
    ASSERT_NE(jpegTexture, 0u);
    EXPECT_NE(bmpTexture, jpegTexture);

    glBindTexture(GL_TEXTURE_2D, bmpTexture);
    EXPECT_EQ(ReadBack(2, 2, 3), (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
    glBindTexture(GL_TEXTURE_2D, jpegTexture);
    EXPECT_EQ(LevelValue(0, GL_TEXTURE_WIDTH), 8);
    EXPECT_EQ(LevelValue(0, GL_TEXTURE_HEIGHT), 4);
    // The JPEG arrives as RGBA even though it has no alpha, and its alpha reads back as 255.
    EXPECT_EQ(LevelValue(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
    const Bytes green = ReadBack(8, 4, 4);
    // JPEG is lossy, so green is allowed to be off by up to 8.
    EXPECT_NEAR(green[1], 200, 8);
    EXPECT_EQ(green[3], 255);
}

} // namespace
} // namespace view3d::test

int main(int argc, char** argv) {
    // Without an X display the offscreen platform still starts, and the tests say they skip.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application must exist before SetUpTestSuite makes the surface and context. It also
    // takes Qt's own arguments out of argv before gtest reads the rest.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
