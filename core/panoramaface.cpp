// A face's JPEG bytes read as far as its end-of-image marker, with the size its frame allows.
#include "core/panoramaface.h"
#include <algorithm>
#include <cstring>

void JpegEndFinder::markerCode(unsigned char code) {
    if (code == 0xFF) {
        state = State::marker;  // fill bytes before a marker
    } else if (code == 0xD9) {
        state = State::ended;
    } else if (code == 0x01 || (code >= 0xD0 && code <= 0xD8)) {
        // Markers without a length: TEM, the restart markers, a stray start of image.
        state = State::between;
    } else if (code == 0x00) {
        state = State::lost;
    } else {
        currentMarker = code;
        state = State::length0;
    }
}

size_t JpegEndFinder::take(const unsigned char* bytes, size_t count) {
    size_t at = 0;
    while (at < count) {
        switch (state) {
        case State::ended: return at;
        case State::lost: return count;
        case State::start0: state = bytes[at++] == 0xFF ? State::start1 : State::lost; break;
        case State::start1: state = bytes[at++] == 0xD8 ? State::between : State::lost; break;
        case State::between:
            // The decoder passes over stray bytes before a marker (with a warning), and so does this.
            if (bytes[at++] == 0xFF) state = State::marker;
            break;
        case State::marker: markerCode(bytes[at++]); break;
        case State::length0:
            segmentLeft = size_t(bytes[at++]) << 8;
            state = State::length1;
            break;
        case State::length1:
            segmentLeft |= bytes[at++];
            if (segmentLeft < 2) {
                state = State::lost;
                break;
            }
            segmentLeft -= 2;
            segmentRead = 0;
            state = segmentLeft ? State::segment : (currentMarker == 0xDA ? State::entropy : State::between);
            break;
        case State::segment: {
            size_t step = std::min(segmentLeft, count - at);
            // The frame header's first six bytes: precision, height, width, components.
            bool isFrame = currentMarker >= 0xC0 && currentMarker <= 0xCF && currentMarker != 0xC4 &&
                           currentMarker != 0xC8 && currentMarker != 0xCC;
            if (isFrame && !frameRead) {
                for (size_t i = 0; i < step && segmentRead + i < sizeof frame; ++i) frame[segmentRead + i] = bytes[at + i];
                if (segmentRead + step >= sizeof frame) {
                    frameRead = true;
                    frameHeight = frame[1] << 8 | frame[2];
                    frameWidth = frame[3] << 8 | frame[4];
                    frameComponents = frame[5];
                }
            }
            at += step;
            segmentRead += step;
            segmentLeft -= step;
            if (segmentLeft == 0) state = currentMarker == 0xDA ? State::entropy : State::between;
            break;
        }
        case State::entropy: {
            const void* found = std::memchr(bytes + at, 0xFF, count - at);
            if (!found) return count;
            at = size_t(static_cast<const unsigned char*>(found) - bytes) + 1;
            state = State::entropyMarker;
            break;
        }
        case State::entropyMarker: {
            unsigned char code = bytes[at++];
            // A stuffed zero or a restart marker belongs to the coded data.
            if (code == 0x00 || (code >= 0xD0 && code <= 0xD7)) state = State::entropy;
            else markerCode(code);
            break;
        }
        }
    }
    return at;
}

int64_t largestJpegBytes(int width, int height, int components) {
    return int64_t(width) * int64_t(height) * int64_t(std::max(components, 1)) * 8 + (int64_t(1) << 20);
}

FaceBytes readFaceBytes(int64_t offset, int32_t size, const std::function<size_t(int64_t, char*, size_t)>& read) {
    FaceBytes face;
    JpegEndFinder finder;
    int64_t limit = std::min<int64_t>(size, faceBytesBeforeFrame);
    bool frameChecked = false;
    // Read in pieces that grow with what was read, so that a small face costs one small read.
    size_t piece = 64 << 10;
    std::string buffer;
    while (int64_t(face.bytes.size()) < limit && !finder.ended()) {
        size_t want = size_t(std::min<int64_t>(int64_t(piece), limit - int64_t(face.bytes.size())));
        buffer.resize(want);
        size_t got = read(offset + int64_t(face.bytes.size()), &buffer[0], want);
        if (got == 0) break;
        size_t used = finder.take(reinterpret_cast<const unsigned char*>(buffer.data()), got);
        face.bytes.append(buffer, 0, used);
        if (finder.hasFrame() && !frameChecked) {
            frameChecked = true;
            face.width = finder.width();
            face.height = finder.height();
            face.components = finder.components();
            if (face.width > 0 && face.height > 0 &&
                int64_t(size) > largestJpegBytes(face.width, face.height, face.components)) {
                face.oversized = true;
                return face;
            }
            limit = size;
        }
        if (got < want) break;
        piece = std::min<size_t>(piece * 2, 16 << 20);
    }
    return face;
}
