// win: the cat animation. A grey cat is drawn, its eye rims shrink into
// place, a yellow disc grows, and the cat wags its tail 24 times.
#include "cat.h"

#include "console/console.h"

namespace cat {

namespace {
using namespace console;

constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kRed = 4, kLightGrey = 7, kDarkGrey = 8;
constexpr int kLightGreen = 10, kYellow = 14, kWhite = 15;

constexpr const char* kRightEar = "c8 e60 d81";
constexpr const char* kLeftEar = "c8 h60 d81";
// The moves return to their start, so a fill seeded inside is enclosed: G60 D120 leads from (320,
// 180) to (260, 360), and H60 returns from (380, 240).
constexpr const char* kBody =
    "c8 G60 D120 G20 R40 G20 R40 U80 E20 F20 D80 R40 H20 R40 H20 U120 H60";
constexpr const char* kLeftLegLine = "c7 F20 D20";
constexpr const char* kGapLine = "c8 R40";
constexpr const char* kRightLegLine = "c7 g20 d20";
constexpr const char* kRightTailFirst = "c7 e20 u60 e20 r20 f20 g20 h10 g10 d40 g40";
constexpr const char* kLeftTail = "c7 h20 u60 h20 l20 g20 f20 e10 f10 d40 f40";
// The final u20 closes the outline in blue from (260, 360) to (260, 340); the erasing fill stops
// only at blue and would otherwise enter the body.
constexpr const char* kLeftTailErased = "c1 h20 u60 h20 l20 g20 f20 e10 f10 d40 f40 u20";
constexpr const char* kRightTail = "c7 e20 u60 e20 r20 f20 g20 h10 g10 d40 g40 u20";
constexpr const char* kRightTailErased = "c1 e20 u60 e20 r20 f20 g20 h10 g10 d40 g40 u20  ";

// The pixel moves last_point to (x, y), which is where the string starts drawing.
void draw_from(int x, int y, int colour, const char* commands) {
  set_pixel(x, y, colour);
  run_drawing_string(commands);
}

void draw_cat() {
  flood_fill(5, 5, kBlue, kBlue);  // no blue yet: the whole screen
  draw_circle(320, 150, 60, kDarkGrey);
  flood_fill(320, 150, kDarkGrey, kDarkGrey);

  draw_from(320, 120, kDarkGrey, kRightEar);
  draw_from(320, 120, kDarkGrey, kLeftEar);
  flood_fill(270, 90, kDarkGrey, kDarkGrey);
  flood_fill(370, 90, kDarkGrey, kDarkGrey);

  draw_from(320, 180, kDarkGrey, kBody);
  flood_fill(320, 280, kLightGrey, kDarkGrey);

  draw_from(260, 340, kDarkGrey, kLeftLegLine);
  draw_from(300, 380, kLightGrey, kGapLine);
  draw_from(380, 340, kDarkGrey, kRightLegLine);
  draw_from(380, 340, kLightGrey, kRightTailFirst);
  // The gap between the legs stops at the dark grey line across it: a run
  // that is already the fill colour is not spread from.
  flood_fill(320, 340, kDarkGrey, kLightGrey);
  flood_fill(420, 260, kDarkGrey, kLightGrey);
}

// Each step's grey ring covers the green one before it: green 24 comes with grey 25. After 16
// steps a green ring of radius 10 is left.
void shrink_eye_rims() {
  for (const int x : {300, 340}) {
    for (float ring_radius = 25; ring_radius >= 10; ring_radius -= 1) {
      draw_circle(x, 140, ring_radius, kGreen);
      draw_circle(x, 140, ring_radius + 1, kDarkGrey);
      sound_tone(25000, 3);
    }
  }
  // White goes in before the pupils: both fills start at the centre, and a pupil ring would hold
  // the white inside it.
  flood_fill(300, 140, kWhite, kGreen);
  flood_fill(340, 140, kWhite, kGreen);
  draw_circle(340, 140, 2, kGreen);
  draw_circle(300, 140, 2, kGreen);
  flood_fill(300, 140, kLightGreen, kGreen);
  flood_fill(340, 140, kLightGreen, kGreen);
}

void draw_face() {
  draw_circle(320, 160, 10, kBlack, {}, {}, 0.5);
  draw_line(310, 180, 330, 180, kRed);
  // From π through 2π to 0 is the lower half, 5 pixels deep at aspect 0.5; the line above closes
  // it for the fill from y = 181.
  draw_circle(320, 180, 10, kRed, 3.1415927, 0, 0.5);
  flood_fill(320, 160, kBlack, kBlack);
  for (const int y : {140, 160, 180}) draw_line(340, 160, 400, y, kWhite);
  for (const int y : {140, 160, 180}) draw_line(300, 160, 240, y, kWhite);
  flood_fill(320, 181, kRed, kRed);
}

// The blue ring erases the previous yellow one, so the disc stays hollow until the last ring,
// radius 40, is filled.
void grow_disc() {
  for (float ring_radius = 3; ring_radius <= 40; ring_radius += 1) {
    draw_circle(500, 100, ring_radius, kYellow);
    draw_circle(500, 100, ring_radius - 1, kBlue);
    sound_tone(25000, 3);
  }
  flood_fill(500, 100, kYellow, kYellow);
}

// The 7-tick tones pace the wags: 24 × 14 = 336 ticks, about 18 seconds. Both tails end up erased.
void wag_tail() {
  for (float wag = 1; wag <= 24; wag += 1) {
    draw_from(260, 340, kLightGrey, kLeftTail);
    flood_fill(220, 260, kDarkGrey, kLightGrey);
    sound_tone(25000, 7);
    draw_from(260, 340, kBlue, kLeftTailErased);
    flood_fill(220, 260, kBlue, kBlue);
    draw_from(380, 340, kLightGrey, kRightTail);
    flood_fill(420, 260, kDarkGrey, kLightGrey);
    sound_tone(25000, 7);
    draw_from(380, 340, kBlue, kRightTailErased);
    flood_fill(420, 260, kBlue, kBlue);
  }
}

}  // namespace

void cat_animation() {
  // Selecting a graphics mode already on does nothing, so in mode 12 this clear is what gives
  // draw_cat's first fill a screen without blue.
  clear_screen();
  set_screen_mode(12);
  draw_cat();
  shrink_eye_rims();
  draw_face();
  grow_disc();
  wag_tail();
  set_screen_mode(9);  // the game's mode, cleared
}

}  // namespace cat
