#pragma once

// A percentage of light output and the level byte that carries it (255 = 100 %).

// percent x 255 / 100, rounded to the nearest integer, a half to the even one
// (50 % gives 128, 70 % gives 178, 90 % gives 230).
int percentToLevel(int percent);

// level x 100 / 255, rounded to the nearest integer (no halves occur).
int levelToPercent(int level);

// numerator / denominator rounded to the nearest integer, a half to the even one; both
// non-negative. The driver's stepped values (levels, time units) all round this way.
int roundHalfEven(int numerator, int denominator);
