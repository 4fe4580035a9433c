#include "v4l2camera.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

class DeviceFile
{
public:
    explicit DeviceFile(const QString &path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~DeviceFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    DeviceFile(const DeviceFile &) = delete;
    DeviceFile &operator=(const DeviceFile &) = delete;

    bool isOpen() const { return fd >= 0; }
    bool control(unsigned long request, void *argument) const
    {
        int result;
        do {
            result = ::ioctl(fd, request, argument);
        } while (result < 0 && errno == EINTR);
        return result == 0;
    }

private:
    int fd;
};

constexpr quint32 captureCapabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE;

quint32 deviceCapabilities(const DeviceFile &device)
{
    v4l2_capability capability;
    std::memset(&capability, 0, sizeof capability);
    if (!device.control(VIDIOC_QUERYCAP, &capability))
        return 0;
    return (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                            : capability.capabilities;
}

} // namespace

bool isCaptureDevice(const QString &device)
{
    const DeviceFile file(device);
    return file.isOpen() && (deviceCapabilities(file) & captureCapabilities);
}

QString firstCaptureDevice()
{
    const QDir dev(QStringLiteral("/dev"));
    QList<int> numbers;
    for (const QString &name : dev.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files)) {
        bool ok = false;
        const int number = name.mid(5).toInt(&ok);
        if (ok)
            numbers << number;
    }
    std::sort(numbers.begin(), numbers.end());
    for (const int number : std::as_const(numbers)) {
        const QString path = QStringLiteral("/dev/video%1").arg(number);
        if (isCaptureDevice(path))
            return path;
    }
    return {};
}

QByteArray capsForFourcc(quint32 fourcc, QByteArray *subtype)
{
    struct Known
    {
        quint32 fourcc;
        const char *subtype;
        const char *caps;
    };
    static const Known known[] = {
        {V4L2_PIX_FMT_YUYV, "YUY2", "video/x-raw,format=YUY2"},
        {V4L2_PIX_FMT_UYVY, "UYVY", "video/x-raw,format=UYVY"},
        {V4L2_PIX_FMT_YUV420, "I420", "video/x-raw,format=I420"},
        {V4L2_PIX_FMT_YVU420, "YV12", "video/x-raw,format=YV12"},
        {V4L2_PIX_FMT_NV12, "NV12", "video/x-raw,format=NV12"},
        {V4L2_PIX_FMT_NV21, "NV21", "video/x-raw,format=NV21"},
        {V4L2_PIX_FMT_RGB24, "RGB24", "video/x-raw,format=RGB"},
        {V4L2_PIX_FMT_BGR24, "BGR24", "video/x-raw,format=BGR"},
        {V4L2_PIX_FMT_GREY, "Y800", "video/x-raw,format=GRAY8"},
        {V4L2_PIX_FMT_MJPEG, "MJPG", "image/jpeg"},
        {V4L2_PIX_FMT_JPEG, "MJPG", "image/jpeg"},
        {V4L2_PIX_FMT_H264, Subtype::H264, "video/x-h264,stream-format=byte-stream,alignment=au"},
    };
    for (const Known &entry : known) {
        if (entry.fourcc == fourcc) {
            *subtype = entry.subtype;
            return entry.caps;
        }
    }
    const char code[] = {char(fourcc & 0xff), char((fourcc >> 8) & 0xff), char((fourcc >> 16) & 0xff),
                         char((fourcc >> 24) & 0xff)};
    *subtype = QByteArray(code, 4).trimmed();
    return {};
}

HRESULT currentCameraFormat(const QString &device, CameraFormat *format, QString *why)
{
    const DeviceFile file(device);
    if (!file.isOpen()) {
        *why = QStringLiteral("%1: %2").arg(device, QString::fromLocal8Bit(std::strerror(errno)));
        return errno == ENOENT ? MF_E_NO_CAPTURE_DEVICES_AVAILABLE : E_FAIL;
    }
    const quint32 capabilities = deviceCapabilities(file);
    if (!(capabilities & captureCapabilities)) {
        *why = QStringLiteral("%1 does not capture video.").arg(device);
        return MF_E_NO_CAPTURE_DEVICES_AVAILABLE;
    }
    const bool multiplanar = !(capabilities & V4L2_CAP_VIDEO_CAPTURE);
    const auto bufferType = multiplanar ? V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE : V4L2_BUF_TYPE_VIDEO_CAPTURE;

    v4l2_format current;
    std::memset(&current, 0, sizeof current);
    current.type = bufferType;
    if (!file.control(VIDIOC_G_FMT, &current)) {
        *why = QStringLiteral("%1: the current format cannot be read (%2).")
                   .arg(device, QString::fromLocal8Bit(std::strerror(errno)));
        return E_FAIL;
    }
    const quint32 width = multiplanar ? current.fmt.pix_mp.width : current.fmt.pix.width;
    const quint32 height = multiplanar ? current.fmt.pix_mp.height : current.fmt.pix.height;
    const quint32 fourcc = multiplanar ? current.fmt.pix_mp.pixelformat : current.fmt.pix.pixelformat;
    const quint32 field = multiplanar ? current.fmt.pix_mp.field : current.fmt.pix.field;

    // Cameras that cannot tell their rate deliver at a variable one.
    Ratio rate{0, 1};
    v4l2_streamparm parameters;
    std::memset(&parameters, 0, sizeof parameters);
    parameters.type = bufferType;
    if (file.control(VIDIOC_G_PARM, &parameters) && parameters.parm.capture.timeperframe.numerator > 0)
        rate = {parameters.parm.capture.timeperframe.denominator,
                parameters.parm.capture.timeperframe.numerator};

    MediaType type;
    type.majorType = MajorType::Video;
    QByteArray caps = capsForFourcc(fourcc, &type.subtype);
    if (caps.isEmpty())
        caps = "video/x-raw";
    type.frameSize = QSize(int(width), int(height));
    type.frameRate = rate;
    type.pixelAspectRatio = Ratio{1, 1};
    type.interlaceMode = field == V4L2_FIELD_NONE || field == V4L2_FIELD_ANY ? InterlaceProgressive
                                                                             : InterlaceFieldInterleaved;

    caps += QByteArray(",width=") + QByteArray::number(width) + ",height=" + QByteArray::number(height);
    if (rate.numerator > 0)
        caps +=
            ",framerate=" + QByteArray::number(rate.numerator) + "/" + QByteArray::number(rate.denominator);
    format->type = type;
    format->caps = caps;
    return S_OK;
}
