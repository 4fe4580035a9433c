#pragma once

#include <QString>

// What the recorder captures from. Normally the camera named in the settings, or the first one
// the system has, and the microphone of the sound server; the environment variable
// ORVANTIS_WEBCAM_TEST_SOURCES swaps in test sources, for tests and for trying the recorder on
// a machine without a camera.
struct CaptureSources
{
    enum class Camera {
        Device,
        // A test pattern delivered as raw video, as most webcams do.
        TestPattern,
        // A test pattern delivered as H.264, as some webcams do.
        TestH264,
        None,
    };
    enum class Microphone { Device, TestTone, None };

    Camera camera = Camera::Device;
    Microphone microphone = Microphone::Device;
    // The camera device chosen in the settings; "" for the first one the system lists.
    QString device;

    // The test sources named by `words`, a comma-separated list of "camera", "h264camera" and
    // "microphone"; "1" means a camera and a microphone. What is not named is absent.
    static CaptureSources testSources(const QString &words);
    // The test sources when ORVANTIS_WEBCAM_TEST_SOURCES is set, else the devices, with the
    // camera from the setting "Camera/device" of the WebCam settings.
    static CaptureSources fromEnvironment();
};
