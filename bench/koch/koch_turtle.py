"""The same Koch snowflake with Python's turtle module in its fastest mode
(tracer(0, 0), one update() at the end); prints how long the drawing took."""
import sys
import time
import turtle


def side(t, length, depth):
    if depth == 0:
        t.forward(length)
        return
    third = length / 3
    side(t, third, depth - 1)
    t.left(60)
    side(t, third, depth - 1)
    t.right(120)
    side(t, third, depth - 1)
    t.left(60)
    side(t, third, depth - 1)


def main():
    depth = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    screen = turtle.Screen()
    screen.setup(width=1.0, height=1.0)
    screen.tracer(0, 0)
    t = turtle.Turtle()
    t.hideturtle()
    t.penup()
    t.goto(-300, 150)
    t.pendown()
    start = time.perf_counter()
    for _ in range(3):
        side(t, 600, depth)
        t.right(120)
    screen.update()
    ms = (time.perf_counter() - start) * 1000
    segments = 3 * 4 ** depth
    print(f"turtle depth={depth} segments={segments} draw_ms={ms:.3f} us_per_segment={ms * 1000 / segments:.4f}")
    turtle.bye()


if __name__ == "__main__":
    main()
