# filled in by the numbers work
