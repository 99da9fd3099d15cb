"""The verdicts against the performance targets, printed in one form by every benchmark script that has them."""


def print_targets(verdicts):
    """Prints each (text, met) pair under a "Targets:" heading; a missed target stands out in capitals."""
    print("\nTargets:")
    for text, met in verdicts:
        print(f"  {'met   ' if met else 'MISSED'} {text}")
