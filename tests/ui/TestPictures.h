#pragma once

// The windows' pictures the tests save to be looked at: the build folder's "pictures/<folder>".

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <filesystem>
#include <string>

namespace korvalin::test {

/// The picture folder of one group of tests, made on first use.
inline std::filesystem::path PictureFolder(const std::string& group)
{
    auto folder = std::filesystem::path(KORVALIN_BINARY_DIR) / "pictures" / group;
    std::filesystem::create_directories(folder);
    return folder;
}

/// Grabs `widget` once pending events have run, saves it as `file` and returns the grab.
inline QImage SavePicture(QWidget& widget, const std::filesystem::path& file)
{
    QApplication::processEvents();
    QImage image = widget.grab().toImage();
    image.save(QString::fromStdString(file.string()));
    return image;
}

}  // namespace korvalin::test
