/* The C99 functions that libc++'s <cmath> names and wine's math.h does not declare.
   ucrtbase.dll exports the float and double ones; the long double ones are inline
   wrappers, as in Microsoft's own math.h, since long double is double on this target. */
/* clang-format off */
#ifndef VO_MSVC_MATH_H
#define VO_MSVC_MATH_H

#include_next <math.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The wrappers further down call erfc and fma, so these declarations have to stand before them. */
_ACRTIMP double __cdecl erfc(double);
_ACRTIMP float __cdecl erfcf(float);
_ACRTIMP double __cdecl fma(double, double, double);
_ACRTIMP float __cdecl fmaf(float, float, float);
_ACRTIMP double __cdecl nan(const char*);
_ACRTIMP float __cdecl nanf(const char*);
/* Both forms take the direction as long double, even the float one. That type has double's size
   here, so the call passes an ordinary double. */
_ACRTIMP double __cdecl nexttoward(double, long double);
_ACRTIMP float __cdecl nexttowardf(float, long double);

/* Pastes an l onto the name: VO_LONG_DOUBLE_1(acos) defines acosl(x), which returns
   acos((double)x). The cast loses nothing on this target, and static gives each source file its
   own copy, so no long double symbol is needed at link time. */
#define VO_LONG_DOUBLE_1(name) \
    static __inline long double name##l(long double x) { return name((double)x); }
#define VO_LONG_DOUBLE_2(name)                                 \
    static __inline long double name##l(long double x, long double y) \
    {                                                          \
        return name((double)x, (double)y);                     \
    }

/* Each double function named here must be declared by now, in the included math.h or above.
   Functions with an int, a pointer or a third argument fit neither macro and are written out
   below. */
VO_LONG_DOUBLE_1(acos)
VO_LONG_DOUBLE_1(asin)
VO_LONG_DOUBLE_1(atan)
VO_LONG_DOUBLE_2(atan2)
VO_LONG_DOUBLE_1(ceil)
VO_LONG_DOUBLE_1(cos)
VO_LONG_DOUBLE_1(cosh)
VO_LONG_DOUBLE_1(exp)
VO_LONG_DOUBLE_1(fabs)
VO_LONG_DOUBLE_1(floor)
VO_LONG_DOUBLE_2(fmod)
VO_LONG_DOUBLE_1(log)
VO_LONG_DOUBLE_1(log10)
VO_LONG_DOUBLE_2(pow)
VO_LONG_DOUBLE_1(sin)
VO_LONG_DOUBLE_1(sinh)
VO_LONG_DOUBLE_1(sqrt)
VO_LONG_DOUBLE_1(tan)
VO_LONG_DOUBLE_1(tanh)
VO_LONG_DOUBLE_1(acosh)
VO_LONG_DOUBLE_1(asinh)
VO_LONG_DOUBLE_1(atanh)
VO_LONG_DOUBLE_1(cbrt)
VO_LONG_DOUBLE_1(erf)
VO_LONG_DOUBLE_1(erfc)
VO_LONG_DOUBLE_1(exp2)
VO_LONG_DOUBLE_1(expm1)
VO_LONG_DOUBLE_2(fdim)
VO_LONG_DOUBLE_2(fmax)
VO_LONG_DOUBLE_2(fmin)
VO_LONG_DOUBLE_2(hypot)
VO_LONG_DOUBLE_1(lgamma)
VO_LONG_DOUBLE_1(log1p)
VO_LONG_DOUBLE_1(log2)
VO_LONG_DOUBLE_1(logb)
VO_LONG_DOUBLE_1(nearbyint)
VO_LONG_DOUBLE_2(nextafter)
VO_LONG_DOUBLE_2(remainder)
VO_LONG_DOUBLE_1(tgamma)

static __inline long double fmal(long double x, long double y, long double z)
{
    return fma((double)x, (double)y, (double)z);
}
static __inline long double frexpl(long double x, int* e) { return frexp((double)x, e); }
static __inline int ilogbl(long double x) { return ilogb((double)x); }
static __inline long double ldexpl(long double x, int e) { return ldexp((double)x, e); }
static __inline long double modfl(long double x, long double* i)
{
    /* modf stores the whole part through a double*, a type distinct from long double* even at
       equal size, hence the local. For -2.5 it stores -2 and returns -0.5. */
    double d;
    long double r = modf((double)x, &d);
    *i = d;
    return r;
}
static __inline long double nexttowardl(long double x, long double y)
{
    /* With long double equal to double, nexttoward and nextafter mean the same. */
    return nextafter((double)x, (double)y);
}
static __inline long double remquol(long double x, long double y, int* q)
{
    return remquo((double)x, (double)y, q);
}
static __inline long double scalbnl(long double x, int e) { return scalbn((double)x, e); }
/* The exponent is a long here, so this goes to scalbln rather than scalbn. */
static __inline long double scalblnl(long double x, long e) { return scalbln((double)x, e); }

#undef VO_LONG_DOUBLE_1
#undef VO_LONG_DOUBLE_2

#ifdef __cplusplus
}
#endif

#endif
/* clang-format on */
