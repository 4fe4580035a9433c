#include "gstcaptureengine.h"

#include <gst/gst.h>
#include <gst/video/video.h>
#include <gst/video/videooverlay.h>

#include <QFile>
#include <QMetaObject>
#include <QMutexLocker>

#include <cstdio>
#include <memory>

namespace {

QString errorText(GError *error)
{
    return QString::fromUtf8(error && error->message ? error->message : "unknown error");
}

// Diagnostics for whoever started the recorder from a terminal; the window shows its own words.
void logLine(const QString &line)
{
    std::fprintf(stderr, "WebCam: %s\n", qPrintable(line));
}

GstElement *byName(GstElement *bin, const char *name)
{
    // The bin keeps its own reference; the caller only looks.
    GstElement *element = gst_bin_get_by_name(GST_BIN(bin), name);
    if (element)
        gst_object_unref(element);
    return element;
}

bool canOpen(const char *factory)
{
    GstElement *element = gst_element_factory_make(factory, nullptr);
    if (!element)
        return false;
    const bool ok = gst_element_set_state(element, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    gst_element_set_state(element, GST_STATE_NULL);
    gst_object_unref(element);
    return ok;
}

// The pipeline, or a branch for it (a bin whose open input becomes its "sink" pad), that
// `description` describes; null, with the reason logged, when GStreamer cannot build it.
GstElement *build(const QByteArray &description, bool branch)
{
    GError *error = nullptr;
    GstElement *made = branch ? gst_parse_bin_from_description(description.constData(), TRUE, &error)
                              : gst_parse_launch(description.constData(), &error);
    if (made && !error)
        return made;
    logLine(QStringLiteral("cannot build \"%1\": %2").arg(QString::fromUtf8(description), errorText(error)));
    g_clear_error(&error);
    if (made)
        gst_object_unref(made);
    return nullptr;
}

// Takes a branch that is in no pipeline yet to READY, or says why it cannot go there.
bool prepare(GstElement *branch, QString *why)
{
    // Outside a pipeline the branch has no bus to complain on: it gets one for the while.
    GstBus *bus = gst_bus_new();
    gst_element_set_bus(branch, bus);
    const bool ready = gst_element_set_state(branch, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    if (!ready) {
        gst_element_set_state(branch, GST_STATE_NULL);
        if (GstMessage *message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
            GError *error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            *why = errorText(error);
            g_clear_error(&error);
            gst_message_unref(message);
        }
    }
    gst_element_set_bus(branch, nullptr);
    gst_object_unref(bus);
    return ready;
}

bool isH264(const QByteArray &subtype)
{
    return subtype == Subtype::H264 || subtype == Subtype::H264_ES;
}

// Drops what comes before the first key frame: a file must begin with a picture that stands
// on its own.
GstPadProbeReturn dropUntilKeyFrame(GstPad *, GstPadProbeInfo *info, gpointer)
{
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT))
        return GST_PAD_PROBE_DROP;
    return GST_PAD_PROBE_REMOVE;
}

} // namespace

GstCaptureEngine::GstCaptureEngine(const CaptureSources &sources)
    : sources(sources)
{
    finishWatchdog.setSingleShot(true);
    finishWatchdog.setInterval(finishLimitMs);
    connect(&finishWatchdog, &QTimer::timeout, this, [this] {
        if (recordState == RecordState::Stopping)
            finishRecording(E_FAIL, QStringLiteral("The recording could not be finished."));
    });
}

GstCaptureEngine::~GstCaptureEngine()
{
    destroyPipeline();
}

HRESULT GstCaptureEngine::initialize(CaptureEventCallback *eventCallback)
{
    callback = eventCallback;

    switch (sources.camera) {
    case CaptureSources::Camera::None:
        return MF_E_NO_CAPTURE_DEVICES_AVAILABLE;
    case CaptureSources::Camera::TestPattern:
    case CaptureSources::Camera::TestH264: {
        const bool h264 = sources.camera == CaptureSources::Camera::TestH264;
        camera.type.majorType = MajorType::Video;
        camera.type.subtype = h264 ? QByteArray(Subtype::H264) : QByteArray("YUY2");
        camera.type.frameSize = previewWindowSize;
        camera.type.frameRate = Ratio{30, 1};
        camera.type.pixelAspectRatio = Ratio{1, 1};
        camera.type.interlaceMode = InterlaceProgressive;
        camera.caps =
            h264 ? "video/x-h264,stream-format=byte-stream,alignment=au,width=640,height=480,framerate=30/1"
                 : "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1";
        break;
    }
    case CaptureSources::Camera::Device: {
        devicePath = sources.device.isEmpty() ? firstCaptureDevice() : sources.device;
        if (devicePath.isEmpty())
            return MF_E_NO_CAPTURE_DEVICES_AVAILABLE;
        QString why;
        const HRESULT hr = currentCameraFormat(devicePath, &camera, &why);
        if (FAILED(hr)) {
            logLine(why);
            return hr;
        }
        break;
    }
    }

    switch (sources.microphone) {
    case CaptureSources::Microphone::None:
        break;
    case CaptureSources::Microphone::TestTone:
        microphoneElement = "audiotestsrc is-live=true";
        break;
    case CaptureSources::Microphone::Device:
        // The sound server first; bare ALSA where none runs.
        if (canOpen("pulsesrc"))
            microphoneElement = "pulsesrc";
        else if (canOpen("alsasrc"))
            microphoneElement = "alsasrc";
        break;
    }

    initialized = true;
    post(CaptureEvent::Initialized);
    return S_OK;
}

HRESULT GstCaptureEngine::currentDeviceMediaType(SourceStream stream, MediaType *type)
{
    if (!initialized)
        return MF_E_NOT_INITIALIZED;
    if (stream == SourceStream::Audio) {
        if (microphoneElement.isEmpty())
            return MF_E_INVALIDSTREAMNUMBER;
        MediaType sound;
        sound.majorType = MajorType::Audio;
        sound.subtype = "PCM";
        sound.samplesPerSecond = 48000;
        sound.channels = 2;
        sound.bitsPerSample = 16;
        *type = sound;
        return S_OK;
    }
    *type = camera.type;
    return S_OK;
}

HRESULT GstCaptureEngine::PreviewPart::setRenderHandle(quintptr window)
{
    engine.renderHandle = window;
    return S_OK;
}

HRESULT GstCaptureEngine::PreviewPart::addStream(SourceStream stream, const MediaType &type)
{
    if (stream != SourceStream::VideoPreview || type.majorType != MajorType::Video)
        return MF_E_INVALIDSTREAMNUMBER;
    engine.previewStream = type;
    return S_OK;
}

HRESULT GstCaptureEngine::PreviewPart::updateVideo()
{
    if (!engine.videoSink || !GST_IS_VIDEO_OVERLAY(engine.videoSink))
        return MF_E_INVALIDREQUEST;
    gst_video_overlay_expose(GST_VIDEO_OVERLAY(engine.videoSink));
    return S_OK;
}

HRESULT GstCaptureEngine::RecordPart::removeAllStreams()
{
    engine.recordVideo.reset();
    engine.recordAudio.reset();
    return S_OK;
}

HRESULT GstCaptureEngine::RecordPart::setOutputFileName(const QString &path)
{
    engine.outputPath = path;
    return S_OK;
}

HRESULT GstCaptureEngine::RecordPart::addStream(SourceStream stream, const MediaType &type)
{
    if (stream == SourceStream::Audio) {
        if (type.majorType != MajorType::Audio)
            return MF_E_INVALIDMEDIATYPE;
        if (engine.microphoneElement.isEmpty())
            return MF_E_INVALIDSTREAMNUMBER;
        if (type.subtype != Subtype::AAC || !type.samplesPerSecond || !type.channels)
            return MF_E_INVALIDMEDIATYPE;
        engine.recordAudio = type;
        return S_OK;
    }
    if (stream != SourceStream::VideoRecord)
        return MF_E_INVALIDSTREAMNUMBER;
    if (type.majorType != MajorType::Video || type.subtype != Subtype::H264)
        return MF_E_INVALIDMEDIATYPE;
    engine.recordVideo = type;
    return S_OK;
}

QByteArray GstCaptureEngine::cameraDescription() const
{
    QByteArray source;
    switch (sources.camera) {
    case CaptureSources::Camera::TestPattern:
        source = "videotestsrc is-live=true pattern=smpte";
        break;
    case CaptureSources::Camera::TestH264:
        // A camera with its own encoder: a key frame every half second, parameter sets with each.
        source = "videotestsrc is-live=true pattern=smpte ! video/x-raw,format=I420,width=640,height=480,"
                 "framerate=30/1 ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15 ! "
                 "h264parse config-interval=-1";
        break;
    default:
        source = "v4l2src name=camera";
        break;
    }
    QByteArray description = source + " ! capsfilter name=cameracaps";
    // Pictures that come compressed are decoded once, for preview and recording alike; only
    // H.264 goes on as it is, to be recorded without a second encoding.
    if (camera.caps.startsWith("image/jpeg"))
        description += " ! jpegdec";
    return description + " ! tee name=videotee allow-not-linked=true";
}

QByteArray GstCaptureEngine::previewDescription() const
{
    QByteArray branch = "videotee. ! queue leaky=downstream max-size-buffers=2 ! ";
    if (isH264(camera.type.subtype))
        branch += "h264parse ! avdec_h264 ! ";
    branch += "videoconvert ! ";
    if (!renderHandle)
        return branch + "fakesink name=previewsink sync=false";
    if (useXv)
        return branch + "xvimagesink name=previewsink sync=false force-aspect-ratio=true";
    // ximagesink does not scale: the picture is fitted to the window first, borders kept.
    return branch + "videoscale add-borders=true ! video/x-raw,width=" +
           QByteArray::number(previewWindowSize.width()) +
           ",height=" + QByteArray::number(previewWindowSize.height()) +
           ",pixel-aspect-ratio=1/1 ! ximagesink name=previewsink sync=false";
}

QByteArray GstCaptureEngine::recordDescription() const
{
    const bool passThrough = isH264(camera.type.subtype) && !recordVideo->avgBitrate;
    QByteArray description =
        "queue name=recordqueue max-size-buffers=0 max-size-bytes=0 max-size-time=3000000000 ! ";
    if (passThrough) {
        description += "h264parse ! ";
    } else {
        if (isH264(camera.type.subtype))
            description += "h264parse ! avdec_h264 ! ";
        // Without I420 x264enc picks a 4:4:4 profile that most players cannot play.
        description += "videoconvert ! video/x-raw,format=I420 ! "
                       "x264enc name=videoencoder tune=zerolatency speed-preset=veryfast ! h264parse ! ";
    }
    description += "mp4mux name=mux ! filesink name=file";
    if (recordAudio) {
        description += " " + microphoneElement +
                       " name=microphone ! queue name=audioqueue ! audioconvert ! "
                       "audioresample ! audio/x-raw,rate=" +
                       QByteArray::number(*recordAudio->samplesPerSecond) +
                       ",channels=" + QByteArray::number(*recordAudio->channels) +
                       " ! avenc_aac name=audioencoder ! aacparse ! mux.";
    }
    return description;
}

static GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer engine)
{
    GstCaptureEngine::busMessage(message, static_cast<GstCaptureEngine *>(engine));
    return GST_BUS_DROP;
}

void GstCaptureEngine::busMessage(GstMessage *message, GstCaptureEngine *engine)
{
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    const bool pipelineReady = type == GST_MESSAGE_STATE_CHANGED && GST_IS_PIPELINE(GST_MESSAGE_SRC(message));
    if (type == GST_MESSAGE_ERROR) {
        GError *error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        QMutexLocker lock(&engine->errorLock);
        // The first complaint names the cause; later ones are about its consequences.
        if (engine->lastError.isEmpty())
            engine->lastError = errorText(error);
        g_clear_error(&error);
    }
    if (type == GST_MESSAGE_ERROR || pipelineReady) {
        // This runs on a streaming thread; the engine is looked after on its own thread.
        std::shared_ptr<GstMessage> held(gst_message_ref(message), gst_message_unref);
        const int generation = engine->pipelineGeneration;
        QMetaObject::invokeMethod(
            engine, [engine, held, generation] { engine->handleBusMessage(held.get(), generation); },
            Qt::QueuedConnection);
    }
}

QString GstCaptureEngine::takeError()
{
    QMutexLocker lock(&errorLock);
    QString text = lastError.isEmpty() ? QStringLiteral("The capture pipeline could not start.") : lastError;
    lastError.clear();
    return text;
}

HRESULT GstCaptureEngine::buildPipeline(bool withPreview)
{
    if (pipeline)
        return S_OK;
    if (!initialized)
        return MF_E_NOT_INITIALIZED;

    if (withPreview && renderHandle)
        useXv = canOpen("xvimagesink"); // no Xv adaptor (Xvfb, some drivers): ximagesink instead
    QByteArray description = cameraDescription();
    if (withPreview)
        description += " " + previewDescription();

    GstElement *made = build(description, false);
    if (!made)
        return E_FAIL;
    pipeline = made;
    ++pipelineGeneration;
    previewAnnounced = false;
    tee = byName(pipeline, "videotee");
    videoSink = withPreview ? byName(pipeline, "previewsink") : nullptr;

    if (GstElement *source = byName(pipeline, "camera"))
        g_object_set(source, "device", QFile::encodeName(devicePath).constData(), nullptr);
    GstCaps *caps = gst_caps_from_string(camera.caps.constData());
    g_object_set(byName(pipeline, "cameracaps"), "caps", caps, nullptr);
    gst_caps_unref(caps);
    if (videoSink && GST_IS_VIDEO_OVERLAY(videoSink))
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(videoSink), guintptr(renderHandle));

    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, onBusMessage, this, nullptr);
    gst_object_unref(bus);

    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        const QString why = takeError();
        logLine(why);
        destroyPipeline();
        return E_FAIL;
    }
    return S_OK;
}

void GstCaptureEngine::destroyPipeline()
{
    finishWatchdog.stop();
    if (!pipeline)
        return;
    // Stops every streaming thread before anything they use goes away.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    if (teePad) {
        gst_element_release_request_pad(tee, teePad);
        gst_object_unref(teePad);
        teePad = nullptr;
    }
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
    pipeline = nullptr;
    tee = nullptr;
    videoSink = nullptr;
    recordBin = nullptr;
    ++pipelineGeneration;
    if (recordState == RecordState::Recording || recordState == RecordState::Stopping)
        recordState = RecordState::Idle;
}

HRESULT GstCaptureEngine::startPreview()
{
    if (!initialized)
        return MF_E_NOT_INITIALIZED;
    if (pipeline)
        return videoSink ? S_OK : MF_E_INVALIDREQUEST; // a recording started without a preview
    return buildPipeline(previewStream.has_value());
}

HRESULT GstCaptureEngine::startRecord()
{
    if (!initialized)
        return MF_E_NOT_INITIALIZED;
    if (recordState == RecordState::Recording || recordState == RecordState::Stopping)
        return MF_E_INVALIDREQUEST;
    if (!recordVideo || outputPath.isEmpty())
        return MF_E_INVALIDREQUEST;
    HRESULT hr = buildPipeline(false);
    if (FAILED(hr))
        return hr;

    const QByteArray description = recordDescription();
    GstElement *bin = build(description, true);
    if (!bin)
        return E_FAIL;
    g_object_set(byName(bin, "file"), "location", QFile::encodeName(outputPath).constData(), nullptr);
    if (GstElement *encoder = byName(bin, "videoencoder"))
        g_object_set(encoder, "bitrate", guint(*recordVideo->avgBitrate / 1000), nullptr); // kbit/s
    if (GstElement *encoder = byName(bin, "audioencoder")) {
        if (recordAudio->avgBytesPerSecond)
            g_object_set(encoder, "bitrate", gint(*recordAudio->avgBytesPerSecond * 8), nullptr);
    }

    const int generation = ++recordGeneration;
    GstPad *fileInput = gst_element_get_static_pad(byName(bin, "file"), "sink");
    struct Context
    {
        GstCaptureEngine *engine;
        int generation;
    };
    gst_pad_add_probe(
        fileInput, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
        [](GstPad *, GstPadProbeInfo *info, gpointer data) -> GstPadProbeReturn {
            if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_EOS)
                return GST_PAD_PROBE_OK;
            const Context context = *static_cast<Context *>(data);
            QMetaObject::invokeMethod(
                context.engine, [context] { context.engine->recordFileComplete(context.generation); },
                Qt::QueuedConnection);
            return GST_PAD_PROBE_OK;
        },
        new Context{this, generation}, [](gpointer data) { delete static_cast<Context *>(data); });
    gst_object_unref(fileInput);

    const bool passThrough = !recordVideo->avgBitrate;
    if (passThrough) {
        GstPad *queued = gst_element_get_static_pad(byName(bin, "recordqueue"), "src");
        gst_pad_add_probe(queued, GST_PAD_PROBE_TYPE_BUFFER, dropUntilKeyFrame, nullptr, nullptr);
        gst_object_unref(queued);
    }

    // The file and the microphone open on the way to READY. A branch that fails there never
    // joins the running pipeline, where a half-started branch leaves the next one stuck.
    QString why;
    if (!prepare(bin, &why)) {
        logLine(QStringLiteral("cannot record to %1: %2").arg(outputPath, why));
        gst_object_unref(bin);
        return E_FAIL;
    }
    gst_bin_add(GST_BIN(pipeline), bin);
    // Joined to the camera only once it runs: a branch that refuses pictures would stop the
    // camera, and the preview with it.
    if (!gst_element_sync_state_with_parent(bin)) {
        logLine(QStringLiteral("cannot record to %1: %2").arg(outputPath, takeError()));
        gst_element_set_state(bin, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(pipeline), bin);
        return E_FAIL;
    }
    recordBin = bin;
    teePad = gst_element_request_pad_simple(tee, "src_%u");
    GstPad *input = gst_element_get_static_pad(bin, "sink");
    const bool linked = gst_pad_link(teePad, input) == GST_PAD_LINK_OK;
    gst_object_unref(input);
    if (!linked) {
        logLine(QStringLiteral("cannot join the recording to the camera"));
        gst_element_set_state(bin, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(pipeline), bin);
        recordBin = nullptr;
        gst_element_release_request_pad(tee, teePad);
        gst_object_unref(teePad);
        teePad = nullptr;
        return E_FAIL;
    }
    if (passThrough)
        gst_pad_send_event(teePad, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));

    recordState = RecordState::Recording;
    post(CaptureEvent::RecordStarted);
    return S_OK;
}

HRESULT GstCaptureEngine::stopRecord(bool, bool)
{
    switch (recordState) {
    case RecordState::Idle:
        return MF_E_INVALIDREQUEST;
    case RecordState::Recording:
        beginStop();
        return S_OK;
    case RecordState::Stopping:
    case RecordState::Finished:
        return S_OK;
    }
    return S_OK;
}

void GstCaptureEngine::beginStop()
{
    recordState = RecordState::Stopping;
    finishWatchdog.start();
    // The camera branch leaves the tee when no picture is on its way through it, then ends.
    gst_pad_add_probe(
        teePad, GST_PAD_PROBE_TYPE_IDLE,
        [](GstPad *pad, GstPadProbeInfo *, gpointer) -> GstPadProbeReturn {
            if (GstPad *input = gst_pad_get_peer(pad)) {
                gst_pad_unlink(pad, input);
                gst_pad_send_event(input, gst_event_new_eos());
                gst_object_unref(input);
            }
            return GST_PAD_PROBE_REMOVE;
        },
        nullptr, nullptr);
    // The sound ends where it enters the branch, whether or not the microphone still delivers.
    if (GstElement *queue = byName(recordBin, "audioqueue")) {
        GstPad *input = gst_element_get_static_pad(queue, "sink");
        gst_pad_send_event(input, gst_event_new_eos());
        gst_object_unref(input);
    }
}

void GstCaptureEngine::recordFileComplete(int generation)
{
    if (generation == recordGeneration && recordState == RecordState::Stopping)
        finishRecording(S_OK, QString());
}

void GstCaptureEngine::finishRecording(HRESULT status, const QString &text)
{
    finishWatchdog.stop();
    if (recordBin) {
        if (teePad) {
            if (GstPad *input = gst_pad_get_peer(teePad)) {
                gst_pad_unlink(teePad, input);
                gst_object_unref(input);
            }
        }
        // Going to NULL closes the file.
        gst_element_set_state(recordBin, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(pipeline), recordBin);
        recordBin = nullptr;
    }
    if (teePad) {
        gst_element_release_request_pad(tee, teePad);
        gst_object_unref(teePad);
        teePad = nullptr;
    }
    recordState = RecordState::Finished;
    if (FAILED(status))
        logLine(QStringLiteral("%1 %2").arg(text, outputPath));
    post(CaptureEvent::RecordStopped, status, text);
}

void GstCaptureEngine::handleBusMessage(GstMessage *message, int generation)
{
    if (generation != pipelineGeneration || !pipeline)
        return;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STATE_CHANGED) {
        GstState state = GST_STATE_NULL;
        gst_message_parse_state_changed(message, nullptr, &state, nullptr);
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline) && state == GST_STATE_PLAYING && videoSink &&
            !previewAnnounced) {
            previewAnnounced = true;
            post(CaptureEvent::PreviewStarted);
        }
        return;
    }
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR)
        return;
    // A branch that has left the pipeline (a recording that could not start) was dealt with.
    GstObject *origin = GST_MESSAGE_SRC(message);
    if (!gst_object_has_as_ancestor(origin, GST_OBJECT(pipeline)))
        return;
    const bool fromRecording = recordBin && gst_object_has_as_ancestor(origin, GST_OBJECT(recordBin));
    GError *error = nullptr;
    gchar *debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    const QString text = errorText(error);
    logLine(QStringLiteral("%1: %2 (%3)")
                .arg(QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))), text,
                     QString::fromUtf8(debug ? debug : "")));
    g_clear_error(&error);
    g_free(debug);
    {
        QMutexLocker lock(&errorLock);
        lastError.clear();
    }
    // Whatever failed, what has been recorded so far is saved.
    if (recordState == RecordState::Recording)
        beginStop();
    post(fromRecording ? CaptureEvent::RecordError : CaptureEvent::Error, E_FAIL, text);
}

void GstCaptureEngine::post(CaptureEvent::Kind kind, HRESULT status, const QString &text)
{
    if (callback)
        callback->onEvent({kind, status, text});
}
