#pragma once

// What decoding a picture may cost. A skin image may declare up to kMaxDecodedPixels. A
// picture from the network is outside input: a few hundred bytes can declare millions of
// pixels that take seconds and tens of MiB to decode on the UI thread. Each of its frames
// gets a budget near the largest size its purpose draws it at, and all of them together
// hold at most kNetworkTotalBytes decoded: when a new one would pass that, pictures are let
// go, least recently drawn first, and read again from their files when they are drawn
// again. A refusal is logged once. UI thread only.

#include <cstdint>
#include <string>

namespace Weft {

struct ImageData;

// Decoded bytes held for a network picture; given back when the record lets it go.
class PictureCharge {
public:
    // Lets go of every decoded copy of the holder's picture, which it reads again when
    // drawn; false when it cannot read it again and so keeps it.
    using LetGoOf = bool (*)(ImageData* holder);

    PictureCharge() = default;
    // A record's own charge: while it holds bytes, the budget may let the record's picture
    // go through `letGoOf` to make room for another.
    PictureCharge(ImageData* holder, LetGoOf letGoOf) : holder_(holder), letGoOf_(letGoOf) {}
    explicit PictureCharge(uint64_t bytes);
    // Takes the bytes alone: the new charge has no holder.
    PictureCharge(PictureCharge&& other) noexcept;
    // Takes the bytes and when they were drawn; the holder stays this charge's own.
    PictureCharge& operator=(PictureCharge&& other) noexcept;
    ~PictureCharge() { reset(); }
    void reset();
    uint64_t bytes() const { return bytes_; }
    // The picture is drawn now.
    void MarkDrawn();
    // Gives the bytes back as the holder lets its picture go to make room.
    void LetGo();
    // Whether the picture was let go since it was last charged: its record reads it again.
    bool WasLetGo() const { return letGo_; }

private:
    friend class PictureBudget;
    // Joins or leaves the charges the budget may let go, by whether it holds bytes.
    void Enlist();

    ImageData* holder_ = nullptr;
    LetGoOf letGoOf_ = nullptr;
    uint64_t bytes_ = 0;
    // When the picture was last drawn or read, on the clock of PicturePaint.
    uint64_t drawnAt_ = 0;
    bool letGo_ = false;
};

// One paint of a window, from its start to its end: what it draws is what the user is
// looking at, so no picture it drew is let go to make room for another while it runs.
// Between paints, the pictures read since the last one are kept for the next, which is to
// show them, but what the last one drew may go: the controls that showed it may be gone
// (a grid built anew). A paint run inside another belongs to it.
class PicturePaint {
public:
    PicturePaint();
    ~PicturePaint();
    PicturePaint(const PicturePaint&) = delete;
    PicturePaint& operator=(const PicturePaint&) = delete;
};

// What one image being decoded may declare.
struct DecodeBudget {
    // Each frame of an animation, and a still image.
    uint64_t pixels = 0;
    // A picture from the network, named by `path`, counted towards the total.
    bool network = false;
    std::wstring path;
};

class PictureBudget {
public:
    // A still image, and all frames of an animation together, decode to at most this many
    // pixels (64 MiB): one animation never holds more than the largest still image.
    static constexpr uint64_t kMaxDecodedPixels = 16777216;
    // Frames of one animation. Each costs about 0.2 ms of the UI thread before its pixels
    // count (170,000 frames of one pixel decoded in 34 s), so this bounds what the count
    // alone costs to 0.1 s; at 25 frames a second it plays 20 s, longer than any advert
    // loops.
    static constexpr uint64_t kMaxFrames = 500;
    static constexpr uint64_t kNetworkTotalBytes = 268435456;

    // Files in `folder` (ending with a backslash) are pictures from the network: each
    // frame decodes to at most `pixels` unless a purpose allowed it its own size, and
    // together they hold at most `totalBytes`. An empty folder names none.
    static void SetNetworkFolder(const std::wstring& folder, uint64_t pixels, uint64_t totalBytes = kNetworkTotalBytes);
    // A purpose draws the network picture at `path` at most `width` x `height` (unscaled):
    // it may decode to twice that on each side, for screens at up to 200%. Where purposes
    // share a picture, the largest holds.
    static void Allow(const std::wstring& path, int width, int height);
    static uint64_t PixelsFor(int width, int height);

    // The budget of the image read from `path` (null or empty for bytes of a resource).
    static DecodeBudget For(const wchar_t* path);
    // Whether this picture was refused before under the same budget (nothing to decode).
    static bool RefusedBefore(const DecodeBudget& budget);
    // Whether an image declaring `frames` frames of `width` x `height` fits, a picture from
    // the network also within the total once pictures drawn before the paint of now made
    // room (see PicturePaint); logs a refusal.
    static bool Admits(const DecodeBudget& budget, uint64_t width, uint64_t height, uint64_t frames);
    // The decoded bytes of an admitted network picture, held until the charge ends.
    static PictureCharge Charge(const DecodeBudget& budget, uint64_t bytes);
    static uint64_t HeldNetworkBytes();

private:
    // Lets go of pictures drawn or read before the paint of now (between paints: no later
    // than the last paint), least recently drawn first, until `bytes` more fit the total.
    static void MakeRoom(uint64_t bytes);
};

}  // namespace Weft
