// Watermark project files (.wlt) as the studio and orvantis-burn read them, and what they do
// with a project: scale it for another frame and draw its overlays.

#include "fuzzsupport.h"

#include "core/videolimits.h"
#include "watermark/overlayrender.h"
#include "watermark/watermarkproject.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startApplication(argc, argv, fuzz::Application::Gui);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Bytes bytes(data, size);
    // The frame of the video the project goes onto: small, so that drawing stays quick.
    const QSize frame(1 + bytes.byte() % 160, 1 + bytes.byte() % 120);
    const QByteArray document = bytes.rest();

    WatermarkProject project{QSize(7, 7), {}};
    const Outcome read = readProjectDocument(document, QStringLiteral("design.wlt"), project);
    if (!read) {
        fuzz::require(!read.message.isEmpty(), "a refusal says why");
        fuzz::require(project.frame == QSize(7, 7) && project.watermarks.isEmpty(),
                      "a refused project leaves what the caller had");
        return 0;
    }
    fuzz::require(isVideoFrame(project.frame), "a project's frame is one a video can have");

    const QList<WatermarkDesign> designs = designsFor(project, frame);
    fuzz::require(designs.size() == project.watermarks.size(), "every watermark is scaled");
    for (qsizetype i = 0; i < designs.size(); ++i) {
        const QImage &picture = designs.at(i).picture;
        const QImage &original = project.watermarks.at(i).picture;
        // A picture grows with the frame, but never past twice its size.
        if (picture.width() > original.width() || picture.height() > original.height())
            fuzz::require(picture.width() <= 2 * frame.width() && picture.height() <= 2 * frame.height(),
                          "a scaled picture stays within twice the frame");
        if (i < 3) {
            const OverlayPiece piece = drawOverlayPiece(designs.at(i), frame);
            fuzz::require(!piece.extent.isKnown() || QRect(QPoint(), frame).contains(piece.extent.drawn) ||
                              piece.extent.drawn.isEmpty(),
                          "an overlay draws inside its frame");
        }
    }

    // What was read is saved as it came and reads back alike.
    WatermarkProject again;
    fuzz::require(readProjectDocument(projectDocument(project), QStringLiteral("again.wlt"), again).ok,
                  "a project read is a project written");
    fuzz::require(again.frame == project.frame && again.watermarks.size() == project.watermarks.size(),
                  "a project written reads back alike");
    return 0;
}
