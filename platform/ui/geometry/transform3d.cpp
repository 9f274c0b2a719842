/*
 * Implements Transform3D's factories, composition, inversion and point mapping by treating its
 * sixteen fields as a row-major 4×4 array. toMatrix and fromMatrix convert between the fields and
 * that array, so concatenating and inverted can loop over indices. Points are row vectors
 * multiplied on the left, so a.concatenating(b) is the product a·b and applies a first.
 * translatedBy, scaledBy and rotatedBy put their factor first in the product in the same way.
 * apply maps a point of the plane z = 0 and divides the result by w.
 */
#include "platform/ui/geometry/transform3d.h"

#include <array>
#include <cmath>

namespace platform::ui {
namespace {

using Matrix = std::array<double, 16>;

// Index i * 4 + j holds row i, column j, so m11 is 0 and m44 is 15; fromMatrix reads the same
// order back.
Matrix toMatrix(const Transform3D& t) {
  return {t.m11, t.m12, t.m13, t.m14, t.m21, t.m22, t.m23, t.m24,
          t.m31, t.m32, t.m33, t.m34, t.m41, t.m42, t.m43, t.m44};
}

Transform3D fromMatrix(const Matrix& m) {
  return {m[0], m[1], m[2],  m[3],  m[4],  m[5],  m[6],  m[7],
          m[8], m[9], m[10], m[11], m[12], m[13], m[14], m[15]};
}

}  // namespace

Transform3D Transform3D::translation(double tx, double ty, double tz) {
  Transform3D t;
  // The translation sits in the last row, because [x y z 1] times the matrix adds m41, m42 and m43
  // to the coordinates.
  t.m41 = tx;
  t.m42 = ty;
  t.m43 = tz;
  return t;
}

Transform3D Transform3D::scale(double sx, double sy, double sz) {
  Transform3D t;
  t.m11 = sx;
  t.m22 = sy;
  t.m33 = sz;
  return t;
}

Transform3D Transform3D::rotation(double angle, double x, double y, double z) {
  double length = std::sqrt(x * x + y * y + z * z);
  // A zero or non-finite axis length returns the identity instead of being divided by.
  if (length == 0 || !std::isfinite(length)) return identity();
  x /= length;
  y /= length;
  z /= length;
  double s = std::sin(angle);
  double c = std::cos(angle);
  double k = 1 - c;
  // Row-vector form of the axis-angle rotation, so that a turn about z matches
  // AffineTransform::rotation.
  Transform3D t;
  // For the axis (0, 0, 1) this gives m11 = c, m12 = s and m21 = -s, so (1, 0) maps to (c, s),
  // which is (0, 1) at a quarter turn.
  t.m11 = c + x * x * k;
  t.m12 = x * y * k + z * s;
  t.m13 = x * z * k - y * s;
  t.m21 = x * y * k - z * s;
  t.m22 = c + y * y * k;
  t.m23 = y * z * k + x * s;
  t.m31 = x * z * k + y * s;
  t.m32 = y * z * k - x * s;
  t.m33 = c + z * z * k;
  return t;
}

Transform3D Transform3D::fromAffine(const AffineTransform& a) {
  Transform3D t;
  t.m11 = a.a;
  t.m12 = a.b;
  t.m21 = a.c;
  t.m22 = a.d;
  t.m41 = a.tx;
  t.m42 = a.ty;
  return t;
}

bool Transform3D::isAffine() const {
  // The z row and z column must match the identity, and the fourth column must be (0, 0, 0, 1)
  // with no perspective; m41 and m42 may hold any translation.
  return m13 == 0 && m14 == 0 && m23 == 0 && m24 == 0 && m31 == 0 && m32 == 0 && m33 == 1 &&
         m34 == 0 && m43 == 0 && m44 == 1;
}

AffineTransform Transform3D::affine() const { return {m11, m12, m21, m22, m41, m42}; }

Transform3D Transform3D::concatenating(const Transform3D& then) const {
  Matrix a = toMatrix(*this);
  Matrix b = toMatrix(then);
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      // Multiplies row i of this by column j of then. For a row vector p, p·this·then applies this
      // first.
      for (int k = 0; k < 4; ++k) sum += a[i * 4 + k] * b[k * 4 + j];
      r[i * 4 + j] = sum;
    }
  return fromMatrix(r);
}

Transform3D Transform3D::translatedBy(double tx, double ty, double tz) const {
  // The new factor comes first in the product, so it acts on points before this transform does.
  return translation(tx, ty, tz).concatenating(*this);
}

Transform3D Transform3D::scaledBy(double sx, double sy, double sz) const {
  return scale(sx, sy, sz).concatenating(*this);
}

Transform3D Transform3D::rotatedBy(double angle, double x, double y, double z) const {
  return rotation(angle, x, y, z).concatenating(*this);
}

std::optional<Transform3D> Transform3D::inverted() const {
  // Gauss-Jordan elimination with partial pivoting on [M | I].
  Matrix m = toMatrix(*this);
  Matrix inv = toMatrix(identity());
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int row = col + 1; row < 4; ++row)
      if (std::fabs(m[row * 4 + col]) > std::fabs(m[pivot * 4 + col])) pivot = row;
    double p = m[pivot * 4 + col];
    // A zero or non-finite pivot stops the inversion. For example, scale(1, 0, 1) has only zeros
    // on and below the diagonal in its second column.
    if (p == 0 || !std::isfinite(p)) return std::nullopt;
    if (pivot != col)
      for (int k = 0; k < 4; ++k) {
        std::swap(m[pivot * 4 + k], m[col * 4 + k]);
        std::swap(inv[pivot * 4 + k], inv[col * 4 + k]);
      }
    // Scales the pivot row so the pivot becomes 1, then clears this column from every other row.
    // Repeating each step on inv turns the identity into the inverse.
    for (int k = 0; k < 4; ++k) {
      m[col * 4 + k] /= p;
      inv[col * 4 + k] /= p;
    }
    for (int row = 0; row < 4; ++row) {
      if (row == col) continue;
      double f = m[row * 4 + col];
      if (f == 0) continue;
      for (int k = 0; k < 4; ++k) {
        m[row * 4 + k] -= f * m[col * 4 + k];
        inv[row * 4 + k] -= f * inv[col * 4 + k];
      }
    }
  }
  return fromMatrix(inv);
}

Point Transform3D::apply(Point p) const {
  // z is 0, so the third row drops out; w comes from the fourth column.
  double x = p.x * m11 + p.y * m21 + m41;
  double y = p.x * m12 + p.y * m22 + m42;
  double w = p.x * m14 + p.y * m24 + m44;
  // A w of exactly 1 skips the division; a w of 0 returns x and y undivided.
  if (w == 0 || w == 1) return {x, y};
  return {x / w, y / w};
}

}  // namespace platform::ui
