#pragma once

#include "core/window/MoviePlayer.h"

#include <QMetaObject>

class QMediaPlayer;
class QTimer;
class QVideoSink;

namespace kestrom {

// The movie player module's player: Qt Multimedia's, into a video sink.
// Neither stopping nor deleting it waits for the media back end.
class QtMoviePlayer : public MoviePlayer {
public:
    QtMoviePlayer(const QUrl& source, FrameHandler frames);
    ~QtMoviePlayer() override;

    bool isPlaying() const override;
    qint64 position() const override;
    QString error() const override;
    void stop() override;

private:
    // How often a failed movie is loaded again, and the wait before the
    // first time (each further one waits longer).
    static constexpr int retries = 3;
    static constexpr int retryDelay = 200;

    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<QMediaPlayer> m_player;
    QMetaObject::Connection m_frames;
    QMetaObject::Connection m_retry;
    std::unique_ptr<QTimer> m_reload;
    int m_retriesLeft = retries;
};

} // namespace kestrom
